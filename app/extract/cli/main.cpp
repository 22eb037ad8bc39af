// pellucor-extract: the window's extraction, for scripts. Each source is cut into
// one page record carried across all of them, as successive extractions in the
// window are, and reported as one JSON object per line.

#include "CliDownload.h"
#include "extract/Labels.h"
#include "extract/PageAddress.h"
#include "extract/PageRecord.h"
#include "net/GetBody.h"
#include "net/TextDecoding.h"
#include "shell/Addresses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// Exit statuses, also given in Help; a failure outranks a refusal when both happen.
constexpr int ExitFailed = 1; // a fetch or a download
constexpr int ExitRefused = 2;
constexpr int ExitUsage = 64;

const char Usage[]
    = "usage: pellucor-extract [--record] [--download DIR] SOURCE...  (SOURCE: ADDRESS | --page FILE; see --help)\n";

const char Help[] = R"help(pellucor-extract - cut video pages into their fields, as the Pellucor window does

usage: pellucor-extract [--record] [--download DIR] SOURCE...

SOURCE is either
  ADDRESS       a video page address; it must pass the window's address check
                and is then fetched over HTTP
  --page FILE   a local file of UTF-8 page text, used as the fetched page
                without any address check; it must be an ordinary file of at
                most 32 MiB, as a fetched page may be

The sources are handled in order with one page record carried across them,
exactly as successive extractions in the window: a field whose marker is
missing from a page keeps (or is derived from) what the previous page left.

For each source one JSON object is printed on its own line, in UTF-8; a lone
half of a surrogate pair in a page (a page declared as UTF-16 can hold one) is
written as U+FFFD:
  refused address:  {"source": S, "refused": MESSAGE}   (the record untouched)
  otherwise:        {"source": S, "fetched": true|false, "status": STATUS,
                     "author": ..., "description": ..., "date": ...,
                     "avatar": ..., "poster": ..., "video": ...,
                     "labels": [L1, L2, L3]}
                    plus "error": REASON (in English) when the fetch failed.
"status" is what the window's status line reads after this source:
"视频提取完毕.." or, when the fetch failed, "视频提取失败: " and a short reason
(无法连接服务器, 服务器无响应, 页面过大, 页面不完整, 页面跳转无效, 服务器应答无效,
地址无效, 无法读取文件). "labels" are the texts the window's author, description
and date labels would show after this source. A failed fetch, or a page that
is empty, is not cut and changes no field and no label: they stay as the
previous source left them.

options:
  --record        also print "record": the page record's slots 0 to 12
  --download DIR  after each source that was fetched (or read), download the
                  video whose address the record then holds into DIR, created
                  if missing (when it cannot be, the program says why and
                  stops with exit status 1). The file is named as the window
                  proposes, "DATE_AUTHOR_DESCRIPTION.mp4", with " (1)",
                  " (2)"... added rather than replacing a file or taking a
                  name another download is writing; only http and https
                  addresses are downloaded, and a video already saved in this
                  run is not downloaded again. The line gets "download": {"path": P,
                  "bytes": N}, or "download_error": REASON. Progress goes to
                  stderr: a line redrawn in place on a terminal, else a line
                  at the start and one at the end of each download.
  --help          show this text
  --version       show the version

exit status: 1 when any fetch or download failed, else 2 when any address was
refused, else 0; 64 for a usage error.
)help";

// One command-line source, kept in the order given.
struct Source
{
    QString text; // the address, or the file path with isFile
    bool isFile = false;
};

// Prints the reason and the usage line on stderr and returns the status main exits with.
int usageError(const char* why)
{
    std::fprintf(stderr, "pellucor-extract: %s\n%s", why, Usage);
    return ExitUsage;
}

FetchResult readPageFile(const QString& path)
{
    // Failures carry an English reason, printed as "error", and a FetchFailure kind, which picks
    // the status line's reason.
    auto failed = [](FetchFailure why, const QString& error) { return FetchResult{false, {}, error, 0, why}; };
    // Only an ordinary file, and no more of it than a fetch takes: a pipe can
    // block for good and a device can be endless.
    const QFileInfo info(path);
    // Existence and type are checked apart so each case gets its own message.
    if (!info.exists())
        return failed(FetchFailure::Unreadable, u"no such file: "_s + path);
    if (!info.isFile())
        return failed(FetchFailure::Unreadable, u"not a regular file: "_s + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(FetchFailure::Unreadable, file.errorString());
    // The same byte limit a default fetch uses.
    const qint64 cap = FetchLimits().maxBytes;
    // Reading one byte past the limit tells a file of exactly the limit from a longer one without
    // reading the rest.
    const QByteArray bytes = file.read(cap + 1);
    if (file.error() != QFileDevice::NoError)
        return failed(FetchFailure::Unreadable, file.errorString());
    if (bytes.size() > cap)
        return failed(FetchFailure::TooLarge, u"the page file is larger than %1 MiB"_s.arg(cap / (1024 * 1024)));
    // Taken as UTF-8, with HTTP status 0 since no server answered.
    return {true, QString::fromUtf8(bytes), {}, 0};
}

// Qt writes half a surrogate pair as a "\ud800" escape, which strict JSON
// readers refuse; every text goes out in whole characters.
QJsonValue inWholeCharacters(const QJsonValue& value)
{
    // Recurses through arrays and objects, keys included; numbers, booleans and null pass through
    // as they are.
    if (value.isString())
        return withoutLoneSurrogates(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(inWholeCharacters(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(withoutLoneSurrogates(it.key()), inWholeCharacters(it.value()));
        return object;
    }
    return value;
}

void printLine(const QJsonObject& object)
{
    // Compact output keeps each object on one line; the flush lets a reader of the pipe see each
    // line as soon as its source is done.
    const QByteArray line = QJsonDocument(inWholeCharacters(object).toObject()).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The program name is dropped; options and sources may come in any order.
    const QStringList args = QCoreApplication::arguments().mid(1);

    bool withRecord = false;
    QString downloadFolder;
    std::vector<Source> sources;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Help and version end the program at once with status 0, whatever follows.
        if (arg == u"--help"_s || arg == u"-h"_s) {
            std::fputs(Help, stdout);
            return 0;
        }
        if (arg == u"--version"_s) {
            std::puts("pellucor-extract " PELLUCOR_VERSION);
            return 0;
        }
        if (arg == u"--record"_s) {
            withRecord = true;
        } else if (arg == u"--download"_s) {
            // An empty folder name is refused, since an empty downloadFolder means no download.
            if (++i == args.size() || args[i].isEmpty())
                return usageError("--download needs a folder");
            downloadFolder = args[i];
        } else if (arg == u"--page"_s) {
            // The argument after --page is taken as the file path even when it starts with --.
            if (++i == args.size())
                return usageError("--page needs a file");
            sources.push_back({args[i], true});
        } else if (arg.startsWith(u"--"_s)) {
            return usageError("unknown option");
        } else {
            sources.push_back({arg, false});
        }
    }
    // Options alone are a usage error.
    if (sources.empty())
        return usageError("no source given");
    if (!downloadFolder.isEmpty()) {
        // The command is right but the file system refuses: a failure, not a usage error.
        std::error_code error;
        // Created before any source is handled, so a folder that cannot exist stops the run before
        // anything is fetched.
        std::filesystem::create_directories(QFile::encodeName(downloadFolder).toStdString(), error);
        if (error) {
            std::fprintf(stderr,
                         "pellucor-extract: cannot create the --download folder %s: %s\n",
                         QFile::encodeName(downloadFolder).constData(),
                         error.message().c_str());
            return ExitFailed;
        }
        // The absolute path is what downloadVideo is given.
        downloadFolder = QDir(downloadFolder).absolutePath();
    }

    const Addresses addresses = Addresses::builtIn();
    QNetworkAccessManager network;
    // One record and one set of labels for the whole run, so a page missing a field shows what
    // earlier sources left; the labels start as the captions.
    PageRecord strData;
    LabelTexts labels;
    bool anyFailed = false;
    bool anyRefused = false;
    // Only successful downloads are stored, so a failed one is tried again when a later source
    // names the same video.
    QHash<QString, CliDownloadResult> saved; // by video address

    for (const Source& source : sources) {
        // Every line starts with the source as given, so lines can be matched to the arguments.
        QJsonObject out{{u"source"_s, source.text}};
        if (!source.isFile) {
            // Only addresses pass the rule; a --page file is used as the page without it.
            const AddressVerdict verdict = checkPageAddressText(source.text, addresses.photoPagePrefix());
            if (!verdict) {
                anyRefused = true;
                out.insert(u"refused"_s, verdict.message);
                printLine(out);
                continue;
            }
        }
        // Both kinds of source give a FetchResult, so the code below does not tell them apart.
        const FetchResult fetched = source.isFile ? readPageFile(source.text) : GetBody(network, source.text);
        // As in the window, a failed fetch cuts nothing: the record stays as the
        // previous source left it.
        if (fetched.ok)
            strData.setText(PageRecord::PageText, fetched.text);
        else
            anyFailed = true;
        // Mirrors PageExtractor::cut: an empty page is stored but not parsed, and the labels stay
        // as they were.
        if (fetched.ok && !strData.isEmpty(PageRecord::PageText)) {
            ParseBody(strData);
            labels = labelTextsFor(strData);
        }

        out.insert(u"fetched"_s, fetched.ok);
        if (!fetched.ok)
            out.insert(u"error"_s, fetched.error);
        // Only two statuses appear here: done for any page fetched or read, even an empty one, and
        // failed with its reason.
        out.insert(u"status"_s, fetched.ok ? extractionDoneStatus() : extractionFailedStatus(fetched.failure));
        out.insert(u"author"_s, strData.text(PageRecord::AuthorName));
        out.insert(u"description"_s, strData.text(PageRecord::Description));
        out.insert(u"date"_s, strData.text(PageRecord::Date));
        out.insert(u"avatar"_s, strData.text(PageRecord::AvatarAddress));
        out.insert(u"poster"_s, strData.text(PageRecord::PosterAddress));
        out.insert(u"video"_s, strData.text(PageRecord::VideoAddress));
        out.insert(u"labels"_s, QJsonArray{labels.author, labels.description, labels.date});
        // The video address may be one an earlier source left, in which case the saved entry keeps
        // it from being downloaded twice.
        if (!downloadFolder.isEmpty() && fetched.ok && !strData.isEmpty(PageRecord::VideoAddress)) {
            const QString video = strData.text(PageRecord::VideoAddress);
            // A default result has ok false, so an address not yet saved goes on to be downloaded.
            CliDownloadResult download = saved.value(video);
            if (!download.ok) {
                const NameHint hint{strData.text(PageRecord::Date),
                                    strData.text(PageRecord::AuthorName),
                                    strData.text(PageRecord::Description)};
                download = downloadVideo(network, downloadFolder, video, hint);
            }
            // A repeat of a saved download reports the first download's path and bytes.
            if (download.ok) {
                saved.insert(video, download);
                out.insert(u"download"_s, QJsonObject{{u"path"_s, download.path}, {u"bytes"_s, download.bytes}});
            } else {
                anyFailed = true;
                out.insert(u"download_error"_s, download.error);
            }
        }
        if (withRecord) {
            QJsonArray record;
            // Every slot from 0 through VideoAddress, as numbered in PageRecord.
            for (int slot = 0; slot <= PageRecord::VideoAddress; ++slot)
                record.append(strData.text(slot));
            out.insert(u"record"_s, record);
        }
        printLine(out);
    }
    // Every source is handled before the status is chosen, so one failure does not stop later
    // sources.
    if (anyFailed)
        return ExitFailed;
    return anyRefused ? ExitRefused : 0;
}
