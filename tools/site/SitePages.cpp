/*
 * Builds the sample site's HTML and the addresses inside it, from a fixed table of six sample
 * videos. Every document is a list of lines, made of a shared head, a body for that page and a
 * shared foot, and joinLines turns the list into one string. The pages get absolute addresses by
 * putting the caller's base URL in front of the paths that SampleVideo returns, and the server
 * files its assets under those same paths. statusReason supplies the words after the number in
 * error page titles.
 */
#include "site/SitePages.h"

#include <QStringList>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// Each page tries one thing the extractor and the window have to cope with.
const std::array<SampleVideo, 6> Samples{{
    {1, u"山城小李"_s, u"火锅真好吃"_s, u"2013-06-01"_s, true, false},
    // Longer than the author label shows.
    {2, u"爱旅行的四川小姑娘阿琳"_s, u"稻城亚丁的秋天"_s, u"2013-07-15"_s, true, false},
    // Longer than the description label shows.
    {3, u"老王"_s, u"今天带大家去看看重庆洪崖洞的夜景，灯光真的太美了"_s, u"2013-08-20"_s, true, false},
    {4, u"阿杰"_s, {}, u"2013-09-03"_s, true, false},
    {5, u"小米粒"_s, u"跳一段新学的舞"_s, u"2013-10-10"_s, false, false},
    {6, u"胖橘猫"_s, u"我家猫会开门"_s, u"2013-11-11"_s, true, true},
}};

// The site sends Windows line ends; the extractor has to strip them.
QString joinLines(const QStringList& lines)
{
    // The last line gets a line end too: {"a", "b"} becomes "a\r\nb\r\n".
    return lines.join(u"\r\n"_s) + u"\r\n"_s;
}

// The charset only goes into the meta tag. Turning the text into bytes in that charset is the
// caller's job, as servePage does for GBK.
QStringList documentHead(const QString& title, QStringView charset, const QString& baseUrl)
{
    // Opens the page div and leaves it open for the page body, while the top-bar div is closed
    // here. documentFoot closes the page div.
    return {
        u"<!DOCTYPE html>"_s,
        u"<html lang=\"zh-CN\">"_s,
        u"<head>"_s,
        u"<meta charset=\""_s + charset.toString() + u"\">"_s,
        u"<meta name=\"viewport\" content=\"width=device-width,initial-scale=1,user-scalable=no\">"_s,
        u"<title>"_s + title + u"</title>"_s,
        u"<link rel=\"stylesheet\" href=\""_s + baseUrl + u"/static/share.css\">"_s,
        // A src attribute ahead of the video tag, as on the real pages: the
        // video address must be looked for after the poster only.
        u"<script type=\"text/javascript\" src=\""_s + baseUrl + u"/static/share.js\"></script>"_s,
        u"</head>"_s,
        u"<body>"_s,
        u"<div class=\"page\">"_s,
        u"<div class=\"top-bar\">"_s,
        u"<a class=\"logo\" href=\""_s + baseUrl + u"/\">短视频</a>"_s,
        u"<a class=\"open-app\" href=\""_s + baseUrl + u"/download\">打开App看更多精彩视频</a>"_s,
        u"</div>"_s,
    };
}

// The second-to-last closing div ends the page div opened by documentHead, so these lines only
// make sense after documentHead's lines.
QStringList documentFoot()
{
    return {
        u"<div class=\"footer\">"_s,
        u"<p>&copy; 2013 短视频 版权所有</p>"_s,
        u"</div>"_s,
        u"</div>"_s,
        u"</body>"_s,
        u"</html>"_s,
    };
}

} // namespace

QString SampleVideo::avatarPath() const
{
    // Id 1 gives "/img/avatar/1.jpg". Sample 6, the only one with pngAvatar set, gives
    // "/img/avatar/6.png".
    return u"/img/avatar/%1.%2"_s.arg(id).arg(pngAvatar ? u"png"_s : u"jpg"_s);
}

QString SampleVideo::posterPath() const
{
    return u"/img/poster/%1.jpg"_s.arg(id);
}

QString SampleVideo::videoPath() const
{
    return u"/video/%1.mp4"_s.arg(id);
}

// The span points into the static array, so it stays valid for as long as the program runs.
std::span<const SampleVideo> sampleVideos()
{
    return Samples;
}

// A linear search over the six samples. Any other id, PlainPageId 7 included, gets nullptr.
const SampleVideo* findSampleVideo(int id)
{
    // Returns the address of the table entry itself, which stays valid because the table is
    // static.
    for (const SampleVideo& video : Samples) {
        if (video.id == id)
            return &video;
    }
    return nullptr;
}

QString photoPagePath(int id)
{
    return u"/i/photo/%1"_s.arg(id);
}

QString videoPageHtml(const SampleVideo& video, const QString& baseUrl, QStringView charset)
{
    // With an empty description (sample 4) the span is "<span>author:</span>" with no space.
    // Otherwise it is "author: description " with a space before the closing tag.
    const QString span = video.description.isEmpty() ? u"<span>%1:</span>"_s.arg(video.author)
                                                     : u"<span>%1: %2 </span>"_s.arg(video.author, video.description);
    // hasPoster false (sample 5) drops the poster attribute. Otherwise poster comes before src
    // inside the tag.
    const QString videoTag = video.hasPoster
        ? u"<video poster=\"%1\" src=\"%2\" controls=\"controls\" preload=\"none\"></video>"_s.arg(
            baseUrl + video.posterPath(), baseUrl + video.videoPath())
        : u"<video src=\"%1\" controls=\"controls\" preload=\"none\"></video>"_s.arg(baseUrl + video.videoPath());

    QStringList lines = documentHead(video.author + u"的作品"_s, charset, baseUrl);
    // The counters are derived from the id: id 3 shows 411 likes (3 × 137) and 33 comments (3 ×
    // 11).
    lines += {
        u"<div class=\"work\">"_s,
        u"<div class=\"user\">"_s,
        u"<div id=\"qqzone_web\">"_s,
        span,
        u"<img src=\""_s + baseUrl + video.avatarPath() + u"\">"_s,
        u"</div>"_s,
        u"<p style=\"white-space:nowrap;\"> "_s + video.date + u" </p>"_s,
        u"</div>"_s,
        u"<div class=\"player\">"_s,
        videoTag,
        u"</div>"_s,
        u"<div class=\"stats\">"_s,
        u"<span class=\"like\">赞 %1</span>"_s.arg(video.id * 137),
        u"<span class=\"comment\">评论 %1</span>"_s.arg(video.id * 11),
        u"</div>"_s,
        u"</div>"_s,
    };
    lines += documentFoot();
    return joinLines(lines);
}

QString plainPageHtml(const QString& baseUrl)
{
    // Always declares utf-8. The list links each sample's page, for example baseUrl +
    // "/i/photo/1", with the author as the text.
    QStringList lines = documentHead(u"热门作品 - 短视频"_s, u"utf-8", baseUrl);
    lines += {u"<div class=\"feed\">"_s, u"<h2>今日热门</h2>"_s, u"<ul>"_s};
    for (const SampleVideo& video : Samples) {
        lines += u"<li><a href=\"%1\">%2</a></li>"_s.arg(baseUrl + photoPagePath(video.id), video.author);
    }
    lines += {u"</ul>"_s, u"</div>"_s};
    lines += documentFoot();
    return joinLines(lines);
}

QString forumPageHtml(const QString& baseUrl)
{
    // A standalone document: it uses neither documentHead nor documentFoot, so it has no top bar,
    // stylesheet, script or footer.
    return joinLines({
        u"<!DOCTYPE html>"_s,
        u"<html lang=\"zh-CN\">"_s,
        u"<head>"_s,
        u"<meta charset=\"utf-8\">"_s,
        u"<title>Velmora 用户交流论坛</title>"_s,
        u"</head>"_s,
        u"<body>"_s,
        u"<h1>Velmora 用户交流论坛</h1>"_s,
        u"<p>新版本发布与使用交流</p>"_s,
        u"<ul>"_s,
        u"<li><a href=\""_s + baseUrl + u"/bbs/thread-1.html\">【公告】新版本已发布，请下载更新</a></li>"_s,
        u"<li><a href=\""_s + baseUrl + u"/bbs/thread-2.html\">提取失败怎么办？常见问题汇总</a></li>"_s,
        u"<li><a href=\""_s + baseUrl + u"/bbs/thread-3.html\">意见与建议</a></li>"_s,
        u"</ul>"_s,
        u"</body>"_s,
        u"</html>"_s,
    });
}

QString errorPageHtml(int status)
{
    // Status 404 gives the title "404 Not Found", and 418 gives "418 Error". The title appears
    // both in the head and as the heading.
    const QString title = u"%1 %2"_s.arg(status).arg(statusReason(status));
    return joinLines({
        u"<html>"_s,
        u"<head><title>"_s + title + u"</title></head>"_s,
        u"<body>"_s,
        u"<center><h1>"_s + title + u"</h1></center>"_s,
        u"<hr><center>pellucor-site</center>"_s,
        u"</body>"_s,
        u"</html>"_s,
    });
}

QString statusReason(int status)
{
    switch (status) {
    case 200:
        return u"OK"_s;
    case 301:
        return u"Moved Permanently"_s;
    case 302:
        return u"Found"_s;
    case 400:
        return u"Bad Request"_s;
    case 401:
        return u"Unauthorized"_s;
    case 403:
        return u"Forbidden"_s;
    case 404:
        return u"Not Found"_s;
    case 410:
        return u"Gone"_s;
    case 416:
        return u"Range Not Satisfiable"_s;
    case 429:
        return u"Too Many Requests"_s;
    case 500:
        return u"Internal Server Error"_s;
    case 502:
        return u"Bad Gateway"_s;
    case 503:
        return u"Service Unavailable"_s;
    case 504:
        return u"Gateway Timeout"_s;
    default:
        // Codes not listed above get a generic word: 204 gives "Status" and 418 gives "Error".
        return status < 400 ? u"Status"_s : u"Error"_s;
    }
}

} // namespace pellucor
