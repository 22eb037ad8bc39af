#include "cli/CliOptions.h"

#include "config/Config.h"
#include "downloads/ByteSizes.h"
#include "files/DownloadName.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

const char Usage[] = "usage: pellucor-extract [OPTION]... [--] SOURCE...  "
                     "(SOURCE: ADDRESS | --page FILE | -; see --help)\n";

const char Help[] = R"help(Usage: pellucor-extract [OPTION]... [--] SOURCE...
Cut video pages into their fields, as the Pellucor window does, and print one
JSON object per page.

The sources are handled in order with one page record carried across them,
exactly as successive extractions in the window: a field whose marker is
missing from a page keeps (or is derived from) what the previous page left.

Sources:
  ADDRESS         a video page address, or a text holding one, as a share
                  button copies it ("作品 http://.../i/photo/3 快来看"); it
                  must pass the window's address check as typed. What is
                  fetched over HTTP is the link inside: the first run of the
                  text that holds the photo page prefix and only characters
                  an address may hold unescaped, so that white space (the
                  full-width space too), line breaks, Chinese text and
                  punctuation end it; a text that is one address is fetched
                  whole, without the blanks and control characters at its
                  ends. A page is decoded by the charset its answer names,
                  else by the one it declares in its first 1024 bytes
                  (<meta charset=...>, or the http-equiv form), else as UTF-8
  --page FILE     a local file of UTF-8 page text, used as the fetched page
                  without any address check; it must be an ordinary file of
                  at most 32 MiB, as a fetched page may be
  -               addresses read from standard input, one per line (blank
                  lines are skipped), each handled as it arrives, so that a
                  list can be piped in. A line longer than 65536 bytes, or
                  one holding a NUL byte, is no address: it is reported on
                  stderr with its number (not its text) and skipped, and the
                  run goes on with the next line

Options:
  --record        also print "record": the page record's slots 0 to 12
  --download DIR  after each source whose page names a video of its own (see
                  "status_line"), download that video into DIR, created
                  if missing (when it cannot be, the program says why and
                  stops with exit status 1). The file is named as the window
                  proposes, "DATE_AUTHOR_DESCRIPTION.mp4", with " (1)",
                  " (2)"... added rather than replacing a file or taking a
                  name another download is writing; only http and https
                  addresses are downloaded, and a video already saved in this
                  run is not downloaded again. The line gets "download":
                  {"path": P, "bytes": N}, or "download_error": REASON.
                  Progress goes to stderr: a line redrawn in place on a
                  terminal, else a line at the start and one at the end of
                  each download; text from pages and servers has its control
                  characters replaced there.
                  While a download runs its bytes are in "NAME.part" beside
                  the file. Stopped by SIGINT (Ctrl+C), SIGTERM or SIGHUP,
                  the run removes that part file before it ends: nothing is
                  resumed, and the next run saves under the name again.
                  A failure's reason names it in the program's words; the
                  transport's own English detail may follow in parentheses.
  --output TEMPLATE
                  with --download: name each file by TEMPLATE instead, a
                  file name in DIR with the fields {date}, {author},
                  {description} (the page's, as the window's name takes
                  them), {id} (the page's identifier, after the photo page
                  prefix; empty for --page) and {ext} (the video's
                  extension, else mp4), e.g. "{id}_{author}.{ext}". The name
                  is made safe and cut short as the window's is, and is
                  numbered rather than replacing a file
  --no-overwrite  with --download: a video saved into DIR before (its file,
                  under its name or a numbered one, records its address) is
                  not downloaded again: the line gets "download": {"path": P,
                  "skipped": true}, so that a list can be run again after an
                  interruption; another video of the same name is numbered
  --limit-rate RATE
                  with --download: take each video at most RATE bytes a
                  second, over all its connections together; RATE as curl
                  spells it: 512000, 500K, 2M, 1.5G (K, M and G: 1024,
                  1024², 1024³)
  --continue      with --download: a part file stays when the run is stopped
                  (a signal, as above) or the download fails, with a record
                  of the file's version (its ETag or Last-Modified, and its
                  length) kept in extended attributes, and a later run with
                  --continue carries it on with one range request when the
                  server proves it is the same file (If-Range); otherwise it
                  starts over. Where the file system keeps no extended
                  attributes, nothing is carried on
  --connections N with --download: fetch a large file (4 MiB or more) whose
                  server serves it in ranges of one version (a length, an
                  ETag or Last-Modified) over up to N connections at once,
                  1 to 16 (default 4); 1: over one
  --quiet         no progress on stderr; failures are still said there
  --              what follows is a SOURCE, even when it begins with "-"
  --help, -h      show this help and exit
  --version       show the version and exit
  An option's value may also be attached: --download=DIR. Any other word
  beginning with "-" is a usage error.

Output:
  Each source prints one JSON object on its own line, in UTF-8; a lone half of
  a surrogate pair in a page (a page declared as UTF-16 can hold one) is
  written as U+FFFD.
  A refused address: {"source": S, "refused": MESSAGE}; the record is
  untouched.
  Any other source: {"source": S, "fetched": true|false, "status": HTTP,
  "status_line": TEXT, "author": ..., "description": ..., "date": ...,
  "avatar": ..., "poster": ..., "video": ..., "own_video": true|false,
  "labels": [L1, L2, L3]}, plus "error": REASON (in English) when the fetch
  failed. The keys come in the order of their names.
  "own_video" says whether "video" is this page's own: true only when the
  page names a video of its own. A page that names none keeps in "video"
  what the previous page left (the window's record does the same), so a
  script takes "video" only where "own_video" is true:
      pellucor-extract - < list | jq -r 'select(.own_video) | .video'
  "status" is the HTTP status of the answer (404 for a missing page, which is
  cut like any page); it is left out when no answer came, and for --page.
  "status_line" is what the window's status line reads after this source:
  "视频提取完毕.." when the page names a video of its own (a video address
  behind the video marker behind its own poster marker), else "视频提取失败: "
  and a short reason: when the fetch failed, 无法连接服务器, 服务器无响应,
  页面过大, 页面不完整, 页面跳转无效, 服务器应答无效, 地址无效 or 无法读取文件;
  for a page without a video of its own, "服务器返回 N" when its HTTP status N
  is not 2xx, else 页面中没有视频. Such a page leaves "video" (and the record)
  as the previous page left it, but that video is not this page's: the window
  then offers none, and --download saves none. "labels" are the texts the
  window's author, description and date labels would show after this source.
  A failed fetch, or a page that is empty, is not cut and changes no field and
  no label: they stay as the previous source left them.

Exit status:
  1 when any fetch or download failed, else 2 when any address was refused
  or any input line skipped, else 3 when any fetched page named no video of
  its own, else 0; 64 for a usage error; 128 + the signal when stopped by
  SIGINT, SIGTERM or SIGHUP (130 for Ctrl+C).
)help";

CliOptions ended(int status)
{
    CliOptions options;
    options.exitStatus = status;
    return options;
}

CliOptions usageError(const QString& why)
{
    std::fprintf(stderr, "pellucor-extract: %s\n%s", why.toUtf8().constData(), Usage);
    return ended(ExitUsage);
}

QString quoted(const QString& option)
{
    return u"'"_s + option + u"'"_s;
}

} // namespace

CliOptions parseCliOptions(const QStringList& args)
{
    CliOptions options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded || arg == u"-"_s || !arg.startsWith(u'-')) {
            if (arg == u"-"_s && !optionsEnded)
                options.sources.push_back({{}, CliOptions::Source::StandardInput});
            else
                options.sources.push_back({arg, CliOptions::Source::Address});
            continue;
        }
        if (arg == u"--"_s) {
            optionsEnded = true;
            continue;
        }
        // --name=value is --name value, as getopt reads it.
        const qsizetype equals = arg.startsWith(u"--"_s) ? arg.indexOf(u'=') : -1;
        const QString name = equals < 0 ? arg : arg.left(equals);
        std::optional<QString> attached;
        if (equals >= 0)
            attached = arg.mid(equals + 1);
        auto value = [&]() -> std::optional<QString> {
            if (attached)
                return attached;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };

        static const QStringList Flags{
            u"--help"_s, u"-h"_s, u"--version"_s, u"--record"_s, u"--quiet"_s, u"--no-overwrite"_s, u"--continue"_s};
        if (attached && Flags.contains(name))
            return usageError(u"option %1 takes no value"_s.arg(quoted(name)));
        if (name == u"--help"_s || name == u"-h"_s) {
            std::fputs(Help, stdout);
            return ended(0);
        }
        if (name == u"--version"_s) {
            std::puts("pellucor-extract " PELLUCOR_VERSION);
            return ended(0);
        }
        if (name == u"--record"_s) {
            options.withRecord = true;
        } else if (name == u"--quiet"_s) {
            options.quiet = true;
        } else if (name == u"--no-overwrite"_s) {
            options.noOverwrite = true;
        } else if (name == u"--continue"_s) {
            options.carryOn = true;
        } else if (name == u"--download"_s) {
            const std::optional<QString> folder = value();
            if (!folder || folder->isEmpty())
                return usageError(u"--download needs a folder"_s);
            options.downloadFolder = *folder;
        } else if (name == u"--output"_s) {
            const std::optional<QString> nameTemplate = value();
            if (!nameTemplate || nameTemplate->isEmpty())
                return usageError(u"--output needs a file name template"_s);
            if (nameTemplate->contains(u'/'))
                return usageError(u"--output names a file inside the --download folder, without '/'"_s);
            const QString unknown = unknownNameField(*nameTemplate);
            if (!unknown.isEmpty())
                return usageError(
                    u"unknown field %1 in --output (fields: {date} {author} {description} {id} {ext})"_s.arg(
                        quoted(unknown)));
            options.outputTemplate = *nameTemplate;
        } else if (name == u"--connections"_s) {
            const std::optional<QString> count = value();
            bool ok = false;
            const int connections = count ? count->toInt(&ok) : 0;
            if (!ok || connections < 1 || connections > 16 || count->startsWith(u'+'))
                return usageError(u"--connections needs a number from 1 to 16"_s);
            options.connections = connections;
        } else if (name == u"--limit-rate"_s) {
            const std::optional<QString> rate = value();
            const std::optional<qint64> bytes = rate ? parseByteRate(*rate) : std::nullopt;
            if (!bytes)
                return usageError(u"--limit-rate needs a rate such as 500K or 2M"_s);
            options.limitRate = *bytes;
        } else if (name == u"--page"_s) {
            const std::optional<QString> file = value();
            if (!file)
                return usageError(u"--page needs a file"_s);
            options.sources.push_back({*file, CliOptions::Source::PageFile});
        } else {
            return usageError(u"unknown option %1"_s.arg(quoted(name)));
        }
    }
    if (options.sources.empty())
        return usageError(u"no source given"_s);
    if (options.downloadFolder.isEmpty() && (!options.outputTemplate.isEmpty() || options.noOverwrite))
        return usageError(u"--output and --no-overwrite go with --download"_s);
    if (options.downloadFolder.isEmpty() && (options.limitRate > 0 || options.carryOn))
        return usageError(u"--limit-rate and --continue go with --download"_s);
    return options;
}

} // namespace pellucor
