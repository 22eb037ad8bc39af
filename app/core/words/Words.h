/*
 * Each text is an inline const QString in pellucor::words, so every file that includes this header
 * uses one and the same object. The texts are in Chinese, grouped by screen and stage, and those
 * with placeholders are filled by their callers, as FailureText.cpp does for the download and file
 * reasons.
 */
#pragma once

// Every text the program shows its user, in one place: the window's captions,
// its status line and boxes, the volume window, the download windows and the
// reasons they give, and what pellucor-extract reports in the window's words.
// A text with %1 (and %2, %3) is filled in with QString::arg.

#include "config/Config.h"

#include <QString>

namespace pellucor::words {

// --- The main window

inline const QString WindowCaption = QStringLiteral("Pellucor " PELLUCOR_VERSION_TEXT);
inline const QString BoxTitle = QStringLiteral("Velmora系列软件"); // every message box

inline const QString AddressBoxPlaceholder = QStringLiteral("请在此粘贴您要获取的快手视频页面地址");
inline const QString ExtractCaption = QStringLiteral("提取");
inline const QString DownloadCaption = QStringLiteral("下载视频");
inline const QString CopyLinkCaption = QStringLiteral("复制链接");
inline const QString ExitCaption = QStringLiteral("退出程序");
inline const QString VideoActionsCaption = QStringLiteral("视频操作");
inline const QString ForumCaption = QStringLiteral("访问官方论坛");
inline const QString OpenPageCaption = QStringLiteral("访问");
inline const QString AuthorCaption = QStringLiteral("用户名"); // before a page is cut
inline const QString DescriptionCaption = QStringLiteral("描述");
inline const QString DateCaption = QStringLiteral("日期");
inline const QString StatusPrompt = QStringLiteral("运行提示：");
inline const QString MakerCaption = QStringLiteral("Velmora出品");
inline const QString MenuCaption = QStringLiteral("播放菜单");
inline const QString MenuPlay = QStringLiteral("播放");
inline const QString MenuPause = QStringLiteral("暂停");
inline const QString MenuStop = QStringLiteral("停止");
inline const QString MenuVolume = QStringLiteral("音量");

// What a screen reader says of the controls that have no caption.
inline const QString StatusLineName = QStringLiteral("运行提示: %1");
inline const QString EmblemName = QStringLiteral("徽标");
inline const QString PosterName = QStringLiteral("视频封面");
inline const QString PlayIconName = QStringLiteral("播放");
inline const QString SiteLogoName = QStringLiteral("快手");
inline const QString AvatarName = QStringLiteral("作者头像");
inline const QString PlayerName = QStringLiteral("视频播放器");
inline const QString AddressBoxName = QStringLiteral("视频页面地址");

// --- The address rule's refusals, in the order of its checks

inline const QString NoAddress = QStringLiteral("请您输入快手网页版地址..");
inline const QString NoHttp = QStringLiteral("请在网之前加入http://");
inline const QString NotTheSite = QStringLiteral("您输入的地址有误,请检查!");
inline const QString OnlyThePrefix = QStringLiteral("请输入正确的快手地址..");

// --- Extraction

inline const QString Extracting = QStringLiteral("正在提取视频,请稍等...");
inline const QString ExtractionDone = QStringLiteral("视频提取完毕..");
// %1 takes one reason why extraction failed.
inline const QString ExtractionFailed = QStringLiteral("视频提取失败: %1");
inline const QString NoDescription = QStringLiteral("该视频暂无描述");
// downloadFailureText fills %1 with a download's status when the server gave no reason with it.
inline const QString ServerAnswered = QStringLiteral("服务器返回 %1"); // an HTTP status
inline const QString PageWithoutVideo = QStringLiteral("页面中没有视频");
// Why no page came.
inline const QString InvalidAddress = QStringLiteral("地址无效");
// With InvalidAddress above, these are what fetchFailureText picks from; InvalidAddress,
// PageTooLarge, PageIncomplete and BadRedirect only for a page, BadResponse for a download as
// well.
inline const QString NoConnection = QStringLiteral("无法连接服务器");
inline const QString NoResponse = QStringLiteral("服务器无响应");
inline const QString PageTooLarge = QStringLiteral("页面过大");
inline const QString PageIncomplete = QStringLiteral("页面不完整");
inline const QString EmptyPage = QStringLiteral("页面是空的");
inline const QString BadRedirect = QStringLiteral("页面跳转无效");
inline const QString BadResponse = QStringLiteral("服务器应答无效");
inline const QString PageFileUnreadable = QStringLiteral("无法读取文件"); // pellucor-extract --page

// --- Playback and the volume window

inline const QString NoVideo = QStringLiteral("请先获取视频!");
inline const QString Playing = QStringLiteral("视频正在播放..");
inline const QString Paused = QStringLiteral("视频已暂停..");
inline const QString Stopped = QStringLiteral("视频已停止..");
// %1 takes a reason, such as those just below.
inline const QString PlaybackFailed = QStringLiteral("视频播放失败: %1");
inline const QString VideoNotWeb = QStringLiteral("视频地址不是 http 或 https 地址");
// Why the player cannot play a video.
inline const QString UnsupportedFormat = QStringLiteral("不支持的视频格式");
inline const QString NetworkFailure = QStringLiteral("网络错误");
inline const QString VideoAccessDenied = QStringLiteral("无权访问视频");
inline const QString VideoUnreadable = QStringLiteral("无法读取视频");
inline const QString VideoCannotPlay = QStringLiteral("视频无法播放");
inline const QString VideoStalled = QStringLiteral("视频停住了,没有新的画面");
// The player's own buttons.
inline const QString PlayerPlay = QStringLiteral("播放");
inline const QString PlayerPause = QStringLiteral("暂停");
inline const QString PlayerStop = QStringLiteral("停止");

inline const QString VolumeWindowCaption = QStringLiteral("音量调节");
inline const QString VolumeSliderName = QStringLiteral("音量");
inline const QString VolumeStatus = QStringLiteral("当前音量为:%1");

// --- Start-up

inline const QString CheckingVersion = QStringLiteral("正在检测最新版本..");
inline const QString Unavailable = QStringLiteral("暂时无法使用!请您稍后再试!");
inline const QString Welcome = QStringLiteral("欢迎使用Velmora系列软件 ..");
// The \r\n and the line holding one blank split the box's text into the version line and the
// question; %1 goes inside the brackets.
inline const QString NewerVersion = QStringLiteral("发现最新版本![%1]\r\n \r\n是否到官方网站下载");

// --- The small commands and the closing dialog

inline const QString LinkCopied = QStringLiteral("视频链接地址已复制..");
inline const QString OnlyWebPages = QStringLiteral("只能访问http或https网页地址!");
// %1 takes the count of running downloads; each "\r \r" parts the count's sentence from the
// question, as in ClosingQuestion.
inline const QString DownloadsRunning = QStringLiteral("还有 %1 个视频正在下载,退出程序将取消这些下载。\r \r是否退出?");
inline const QString ClosingQuestion = QStringLiteral(
    "感谢您对Velmora、Velmora系列的软件的支持!\r \r是否退出并到论坛可以下载更多Velmora系列原创免费软件?");
// When no browser comes up.
inline const QString BrowserFailed = QStringLiteral("无法打开浏览器: %1");
// Reasons that fill BrowserFailed's %1, one for each way starting xdg-open can fail;
// OpenerNotStarted takes what it tried to start and OpenerFailed the exit status.
inline const QString NoOpener = QStringLiteral("找不到 xdg-open (请安装 xdg-utils)");
inline const QString OpenerNotStarted = QStringLiteral("无法启动 %1");
inline const QString OpenerCrashed = QStringLiteral("xdg-open 异常退出");
inline const QString NoBrowser = QStringLiteral("没有可用的浏览器 (xdg-open 退出状态 3)");
inline const QString OpenerFailed = QStringLiteral("xdg-open 未能打开网页 (退出状态 %1)");

// --- Downloads

inline const QString SaveDialogCaption = QStringLiteral("保存视频");
// %1 is the file's extension; ";;" separates the two filters in a Qt file dialog, the second
// matching any file.
inline const QString SaveDialogFilter = QStringLiteral("视频文件 (*.%1);;所有文件 (*)");
// %1 is the address, on a line of its own between the two sentences.
inline const QString CannotDownload = QStringLiteral("无法下载这个地址:\n%1\n只能下载 http 或 https 地址。");
inline const QString AlreadyDownloading = QStringLiteral("这个文件正在下载:\n%1");
// The progress window.
inline const QString FileLabel = QStringLiteral("文件:");
inline const QString FolderLabel = QStringLiteral("保存到:");
inline const QString SourceLabel = QStringLiteral("来源:");
inline const QString OpenFolder = QStringLiteral("打开文件夹");
inline const QString Retry = QStringLiteral("重试");
inline const QString Cancel = QStringLiteral("取消");
inline const QString Close = QStringLiteral("关闭");
// %1 received of %2 in all, %3 the percentage done; Amount serves when no total is known.
inline const QString AmountOfTotal = QStringLiteral("已下载 %1 / %2 (%3%)");
inline const QString Amount = QStringLiteral("已下载 %1");
inline const QString Speed = QStringLiteral("速度 %1");
// Window titles: %1 names the download, the prefix telling its state.
inline const QString DownloadingTitle = QStringLiteral("正在下载 - %1");
inline const QString DoneTitle = QStringLiteral("下载完成 - %1");
inline const QString FailedTitle = QStringLiteral("下载失败 - %1");
inline const QString CancelledTitle = QStringLiteral("已取消 - %1");
inline const QString Downloading = QStringLiteral("正在下载…");
inline const QString Downloaded = QStringLiteral("下载完成");
// %1 takes a reason such as downloadFailureText gives.
inline const QString DownloadFailed = QStringLiteral("下载失败: %1");
inline const QString Cancelled = QStringLiteral("已取消");
// Escape on a running download's window.
inline const QString CancelDownloadQuestion = QStringLiteral("要取消这个下载吗?已下载的部分将被删除。");
// Why a download failed.
inline const QString NotDownloadable = QStringLiteral("不是 http 或 https 地址，无法下载");
inline const QString OnlyPartOfTheFile = QStringLiteral("服务器只返回了文件的一部分");
// Chosen by downloadFailureText when the server's answer came with a reason: %1 the status, %2 the
// reason; NoFileSent takes the status alone and EncodedFile the error's detail.
inline const QString ServerAnsweredWithReason = QStringLiteral("服务器返回 %1 (%2)");
inline const QString NoFileSent = QStringLiteral("服务器返回 %1，没有发送文件");
inline const QString EncodedFile = QStringLiteral("服务器发送了编码过的内容 (%1)，无法保存");
inline const QString WebPageNotVideo = QStringLiteral("服务器返回的是网页，不是视频");
// %1 is the stall period's count in seconds; StalledSlow's %2 is the least amount expected in it,
// formatted by formatBytes.
inline const QString StalledSilent = QStringLiteral("传输停滞: 连续 %1 秒没有收到数据");
inline const QString StalledSlow = QStringLiteral("传输停滞: %1 秒内收到的数据不到 %2");
inline const QString ConnectionCut = QStringLiteral("连接提前断开");
// %1 bytes received of the %2 expected, from the error's received and total.
inline const QString ConnectionCutAt = QStringLiteral("连接提前断开: 收到 %1 / %2 字节");
// %1 counts the retries so far.
inline const QString ConnectionRetry = QStringLiteral("连接中断,第 %1 次重试…");
inline const QString RedirectedAway = QStringLiteral("服务器转向了无法下载的地址");
inline const QString NothingSent = QStringLiteral("服务器没有发送任何数据");
// downloadFailureText uses it for a fetch: the fetch's reason, then the transport's detail.
inline const QString WithDetail = QStringLiteral("%1 (%2)"); // a reason, and the transport's own words
// The part file's reasons, followed by the system's own.
inline const QString CannotCreatePart = QStringLiteral("无法创建临时文件 %1");
// fileFailureText adds ": " and the system's detail to CannotCreatePart, CannotEmptyPart,
// CannotAppendPart, CannotWrite and CannotSaveAs, but not to this one, NoFreeName or PartReplaced;
// each %1 is the error's path, NoFreeName's %2 its name.
inline const QString PartNamesTaken = QStringLiteral("无法创建临时文件 %1: 名称都已被占用");
inline const QString NoFreeName = QStringLiteral("%1 中没有可用的文件名: %2");
inline const QString CannotEmptyPart = QStringLiteral("无法清空临时文件 %1");
inline const QString CannotAppendPart = QStringLiteral("无法续写临时文件 %1");
inline const QString CannotWrite = QStringLiteral("写入文件失败");
inline const QString PartReplaced = QStringLiteral("临时文件 %1 已被删除或替换");
inline const QString CannotSaveAs = QStringLiteral("无法保存为 %1");

} // namespace pellucor::words
