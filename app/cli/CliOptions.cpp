#include "cli/CliOptions.h"

#include "config/Config.h"
#include "downloads/ByteSizes.h"
#include "files/DownloadName.h"
#include "process/StandardStreams.h"

#include <QCoreApplication>

#include <cerrno>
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
  ADDRESS             a video page address, or a text holding one, as a share
                      button copies it ("作品 http://.../i/photo/3 快来看"); it must
                      pass the window's address check as typed. What is fetched
                      over HTTP is the link inside: the first link in the
                      text that holds the photo page prefix, made of characters
                      an address may hold unescaped, so that white space (the
                      full-width space too), line breaks, Chinese text and
                      Chinese punctuation end it, and so does a comma or
                      semicolon before the next "http://" or "https://" ("A,B"
                      is two links); the . , ; : ! ? ' " it ends with belong to
                      the sentence, and so does a closing ")" that opens
                      nowhere in it ("(http://.../i/photo/3)"). A text that is
                      one address is fetched whole, less the blanks and control
                      characters at its ends and such punctuation. A page is
                      decoded by the charset its answer names,
                      else by the one it declares in its first 1024 bytes
                      (<meta charset=...>, or the http-equiv form), else as
                      UTF-8
  -p, --page FILE     a page of UTF-8 text read from FILE, used as the fetched
                      page without any address check: an ordinary file, a pipe
                      (--page <(curl -s URL)) or - for standard input, of at
                      most 32 MiB, as a fetched page may be (more is 页面过大). A
                      folder cannot be read (无法读取文件)
  -                   addresses read from standard input, one per line, each
                      handled as it arrives, so that a list can be piped in;
                      blank lines, and lines whose first character other than a
                      blank is "#", are skipped. A line longer than 65536 bytes,
                      or one holding a NUL byte, is no address: it is reported
                      on stderr with its number (not its text) and skipped, and
                      the run goes on with the next line. Standard input is read
                      once: by the first "-" or "--page -"

Options:
  -r, --record        also print "record": the page record's slots 0 to 12
  -d, --download DIR  after each source whose page names a video of its own (see
                      "status_line"), download that video into DIR, created if
                      missing (when it cannot be, the program says why and stops
                      with exit status 1). The file is named as the window
                      proposes, "DATE_AUTHOR_DESCRIPTION.mp4", with " (1)", "
                      (2)"... added rather than replacing a file or taking a
                      name another download is writing; only http and https
                      addresses are downloaded, and a video already saved in
                      this run is not downloaded again. The line gets
                      "download": {"path": P, "bytes": N}, or "download_error":
                      REASON. Progress goes to stderr: a line redrawn in place
                      on a terminal, else a line at the start and one at the end
                      of each download; text from pages and servers has its
                      control characters replaced there. While a download runs
                      its bytes are in "NAME.part" beside the file. Stopped by
                      SIGINT (Ctrl+C), SIGTERM or SIGHUP, the run removes that
                      part file before it ends (unless --continue): nothing is
                      resumed, and the next run saves under the name again. A
                      connection that drops when the server named the file's
                      version (a strong ETag or Last-Modified) is carried on
                      from its last byte by itself, up to 5 times, after
                      pauses of 1, 2, 4, 8 and 16 seconds.
  -o, --output TEMPLATE
                      with --download: name each file by TEMPLATE instead, a
                      file name in DIR with the fields {date}, {author},
                      {description} (the page's, as the window's name takes
                      them), {id} (the page's identifier, after the photo page
                      prefix; empty for --page) and {ext} (the video's
                      extension, else mp4), e.g. "{id}_{author}.{ext}". The name
                      is made safe and cut short as the window's is, and is
                      numbered rather than replacing a file
  -n, --no-overwrite  with --download: a video saved into DIR before (its file,
                      under its name or a numbered one, records its address) is
                      not downloaded again: the line gets "download": {"path":
                      P, "skipped": true}, so that a list can be run again
                      after an interruption; another video of the same name is
                      numbered
      --limit-rate RATE
                      with --download: take each video at most RATE bytes a
                      second, over all its connections together; RATE as curl
                      spells it: 512000, 500K, 2M, 1.5G (K, M and G: 1024,
                      1024², 1024³)
      --continue      with --download: a part file stays when the run is
                      stopped (a signal, as above) or the download fails, with
                      a record of the file's version (its ETag or
                      Last-Modified, and its length) kept in extended
                      attributes, and a later run with --continue carries it on
                      with one range request when the server proves it is the
                      same file (If-Range); otherwise it starts over. Where the
                      file system keeps no extended attributes, nothing is
                      carried on
      --connections N with --download: fetch a large file (4 MiB or more) whose
                      server serves it in ranges of one version (a length, an
                      ETag or Last-Modified) over up to N connections at once,
                      1 to 16 (default 4); 1: over one
  -q, --quiet         no progress on stderr; failures are still said there
  --                  what follows is a SOURCE, even when it begins with "-"
  -h, --help          show this help and exit
      --version       show the version and exit
  Short options may be grouped (-qn) and take their value attached or as the
  next word (-dDIR, -d DIR); a long option's value may also be attached
  (--download=DIR). Any other word beginning with "-" is a usage error.

Output:
  Each source prints one JSON object on its own line, in UTF-8; a lone half of
  a surrogate pair in a page (a page declared as UTF-16 can hold one) is
  written as U+FFFD.
  A refused address: {"source": S, "refused": MESSAGE}; the record is
  untouched.
  Any other source: {"source": S, "fetched": true|false, "status": HTTP,
  "status_line": TEXT, "author": ..., "description": ..., "date": ...,
  "avatar": ..., "poster": ..., "video": ..., "own_video": true|false,
  "labels": [L1, L2, L3]}, plus "error": REASON when the fetch failed or
  brought an empty page, which is nothing fetched ("fetched" is false). The
  keys come in the order of their names.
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
  for an empty page, 页面是空的 ("服务器返回 N" when its HTTP status N is not
  2xx); for a page without a video of its own, "服务器返回 N" when its HTTP
  status N is not 2xx, else 页面中没有视频. Such a page leaves "video" (and
  the record) as the previous page left it, but that video is not this
  page's: the window then offers none, and --download saves none. "labels"
  are the texts the window's author, description and date labels would show
  after this source. A failed fetch, or a page that is empty, is not cut and
  changes no field, no label and no slot of the record: they stay as the
  previous source left them, its video included ("own_video" is false).
  A failure's REASON, in "error" and "download_error" alike, names it in the
  window's words (无法连接服务器, 服务器返回 404); the transport's or the
  system's own English detail may follow in parentheses. What the program
  says on stderr is in English, quoting those reasons.

Exit status:
  0       every source gave a page that named a video of its own, and every
          download was saved
  1       a fetch (an empty page is none) or a download failed, or
          standard output could not be written: the run then says
          "pellucor-extract: write error: REASON" on stderr and stops at once (each line is written after its
          download has ended, so none is left unfinished); a failed write to
          stderr (progress, messages) is let go, and the run goes on
  2       else, an address was refused or an input line skipped
  3       else, a fetched page named no video of its own
  64      a usage error
  128+N   stopped by the signal N (SIGINT, SIGTERM or SIGHUP): the run removes
          its part files, then ends by that signal as if it had not stopped to
          clean up, so that a shell reports 130 for Ctrl+C (143, 129) and a
          shell loop running the program stops with it. A signal ignored when
          the run started (as nohup ignores SIGHUP) stays ignored

Examples:
  Print the video address of each page of a list:
    $ pellucor-extract - < list | jq -r 'select(.own_video) | .video'
  Download the videos of a list quietly; run again after a stop, it skips
  what is saved:
    $ pellucor-extract -qn -d videos - < list
  Name the files by the page's identifier:
    $ pellucor-extract -d videos -o '{id}.{ext}' "$ADDRESS"
  Cut a page that another program fetched:
    $ curl -s "$ADDRESS" | pellucor-extract --page -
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

// Says `text` on standard output and ends; a write that fails ends the
// program with status 1, as any lost output does.
CliOptions said(QByteArrayView text)
{
    return ended(writeFully(stdout, text) ? 0 : writeError("pellucor-extract", errno));
}

QString quoted(const QString& option)
{
    return u"'"_s + option + u"'"_s;
}

// Every option, once: what the parser knows. The help above says what each does.
struct Option
{
    QStringView name; // the long name, with its dashes
    char16_t letter; // the short name's letter; 0: none
    bool takesValue;
};

constexpr Option Options[] = {
    {u"--download", u'd', true},
    {u"--output", u'o', true},
    {u"--no-overwrite", u'n', false},
    {u"--limit-rate", 0, true},
    {u"--continue", 0, false},
    {u"--connections", 0, true},
    {u"--page", u'p', true},
    {u"--quiet", u'q', false},
    {u"--record", u'r', false},
    {u"--help", u'h', false},
    {u"--version", 0, false},
};

const Option* optionNamed(QStringView name)
{
    for (const Option& option : Options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

const Option* optionLettered(QChar letter)
{
    for (const Option& option : Options) {
        if (option.letter != 0 && option.letter == letter.unicode())
            return &option;
    }
    return nullptr;
}

// Takes in one option, with its value when it takes one (none: the arguments
// ended first); what ends the program there, if anything.
std::optional<CliOptions>
takeOption(CliOptions& options, const Option& option, const std::optional<QString>& value = std::nullopt)
{
    const QStringView name = option.name;
    if (name == u"--help")
        return said(Help);
    if (name == u"--version")
        return said("pellucor-extract " PELLUCOR_VERSION "\n");
    if (name == u"--record") {
        options.withRecord = true;
    } else if (name == u"--quiet") {
        options.quiet = true;
    } else if (name == u"--no-overwrite") {
        options.noOverwrite = true;
    } else if (name == u"--download") {
        if (!value || value->isEmpty())
            return usageError(u"--download needs a folder"_s);
        options.downloadFolder = *value;
    } else if (name == u"--output") {
        if (!value || value->isEmpty())
            return usageError(u"--output needs a file name template"_s);
        if (value->contains(u'/'))
            return usageError(u"--output names a file inside the --download folder, without '/'"_s);
        const QString unknown = unknownNameField(*value);
        if (!unknown.isEmpty())
            return usageError(u"unknown field %1 in --output (fields: {date} {author} {description} {id} {ext})"_s.arg(
                quoted(unknown)));
        options.outputTemplate = *value;
    } else if (name == u"--continue") {
        options.carryOn = true;
    } else if (name == u"--connections") {
        bool ok = false;
        const int connections = value ? value->toInt(&ok) : 0;
        if (!ok || connections < 1 || connections > 16 || value->startsWith(u'+'))
            return usageError(u"--connections needs a number from 1 to 16"_s);
        options.connections = connections;
    } else if (name == u"--limit-rate") {
        const std::optional<qint64> bytes = value ? parseByteRate(*value) : std::nullopt;
        if (!bytes)
            return usageError(u"--limit-rate needs a rate such as 500K or 2M"_s);
        options.limitRate = *bytes;
    } else if (name == u"--page") {
        if (!value)
            return usageError(u"--page needs a file"_s);
        options.sources.push_back({*value, CliOptions::Source::PageFile});
    }
    return std::nullopt;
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
        if (arg.startsWith(u"--"_s)) {
            // --name=value is --name value, as getopt reads it.
            const qsizetype equals = arg.indexOf(u'=');
            const QString name = equals < 0 ? arg : arg.left(equals);
            const Option* option = optionNamed(name);
            if (!option)
                return usageError(u"unknown option %1"_s.arg(quoted(name)));
            if (equals >= 0 && !option->takesValue)
                return usageError(u"option %1 takes no value"_s.arg(quoted(name)));
            std::optional<QString> value;
            if (equals >= 0)
                value = arg.mid(equals + 1);
            else if (option->takesValue && i + 1 < args.size())
                value = args[++i];
            if (std::optional<CliOptions> end = takeOption(options, *option, value))
                return *end;
            continue;
        }
        // Short options, as getopt reads them: several letters in one word
        // (-qn), and a value either attached (-dDIR) or the next word.
        for (qsizetype at = 1; at < arg.size(); ++at) {
            const Option* option = optionLettered(arg[at]);
            if (!option)
                return usageError(u"unknown option %1"_s.arg(quoted(u"-"_s + arg[at])));
            std::optional<QString> value;
            if (option->takesValue) {
                if (at + 1 < arg.size())
                    value = arg.mid(at + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                at = arg.size();
            }
            if (std::optional<CliOptions> end = takeOption(options, *option, value))
                return *end;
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
