/*
 * Turns the extract tool's command line into CliOptions and builds its usage line and help from
 * one table. Each Table entry pairs a CommandOption (name, optional letter, value placeholder,
 * help) with a take function that stores what the option sets or returns options that end the
 * program; entries without take (ADDRESS, "-" and "--") are words read by position and only appear
 * in the help. parseCliOptions walks the words once: positional words and "-" become sources in
 * order, and long options are looked up by name with "=value" split off. Short letters may be
 * grouped, with attached or next-word values, and cross-option checks run last.
 */
#include "cli/CliOptions.h"

#include "config/Config.h"
#include "downloads/ByteSizes.h"
#include "files/DownloadName.h"
#include "process/CommandLine.h"
#include "process/StandardStreams.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// What the help says before its sources, between its options and after them;
// the sources and options themselves are in the table below.
const char HelpIntro[] = R"help(Usage: pellucor-extract [OPTION]... [--] SOURCE...
Cut video pages into their fields, as the Pellucor window does, and print one
JSON object per page.

The sources are handled in order with one page record carried across them,
exactly as successive extractions in the window: a field whose marker is
missing from a page keeps (or is derived from) what the previous page left.

Sources:
)help";

// helpText appends this after the option list and before HelpAfter; the grouping and value rules
// it states are the ones parseCliOptions below applies.
const char HelpOptionsNote[] = R"help(  Short options may be grouped (-qn) and take their value attached or as the
  next word (-dDIR, -d DIR); a long option's value may also be attached
  (--download=DIR). Any other word beginning with "-" is a usage error.
)help";

// Appended last by helpText; as a raw string it keeps its line breaks and indentation exactly as
// printed.
const char HelpAfter[] = R"help(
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

// Every early end of parsing is built this way, so sources and settings gathered up to that word
// are dropped.
CliOptions ended(int status)
{
    CliOptions options;
    options.exitStatus = status;
    return options;
}

// Declared ahead because usageError is needed by the Table lambdas, while usageLine walks Table
// and so must be defined after it.
QByteArray usageLine();

CliOptions usageError(const QString& why)
{
    // The qualified name selects the shared three-argument helper rather than this function; its
    // result becomes the exit status that ended stores.
    return ended(pellucor::usageError("pellucor-extract", why.toUtf8().toStdString(), usageLine().toStdString()));
}

// Says `text` on standard output and ends; a write that fails ends the
// program with status 1, as any lost output does.
CliOptions said(QByteArrayView text)
{
    // errno is read right after writeFully fails, since the condition is evaluated first and no
    // other call comes between them.
    return ended(writeFully(stdout, text) ? 0 : writeError("pellucor-extract", errno));
}

QString quoted(const QString& option)
{
    // Messages show an option in single quotes, e.g. unknown option '--foo'.
    return u"'"_s + option + u"'"_s;
}

// The --help lambda in Table calls this, and it walks Table, so it is declared here and defined
// after the table.
QByteArray helpText();

using Value = std::optional<QString>; // none: the arguments ended before the option's value
using Taken = std::optional<CliOptions>; // set: the program ends there, with these

// Every word of the command line, once: the options the parser knows, each
// with what it does, and the words read by their place, which the help
// explains among them. The help lists them in this order.
struct Option
{
    // Sources entries go into the usage line and the first help section; Options entries go only
    // into the second.
    enum class Heading { Sources, Options };
    Heading heading;
    // The parser reads the name and letter, and the help and usage line read the value placeholder
    // and help text.
    CommandOption word;
    // Takes the option in, with its value when it takes one; what ends the
    // program there, if anything. None: a word read by its place.
    Taken (*take)(CliOptions& options, const Value& value) = nullptr;
};
using Heading = Option::Heading;

// The help lists entries in this order. Lookups return the first entry with a matching name or
// letter that has a take function, so a repeated letter would reach only the first entry.
constexpr Option Table[] = {
    {Heading::Sources,
     {.name = "ADDRESS",
      .help = "a video page address, or a text holding one, as a share\n"
              "button copies it (\"作品 http://.../i/photo/3 快来看\"); it must\n"
              "pass the window's address check as typed. What is fetched\n"
              "over HTTP is the link inside: the first link in the\n"
              "text that holds the photo page prefix, made of characters\n"
              "an address may hold unescaped, so that white space (the\n"
              "full-width space too), line breaks, Chinese text and\n"
              "Chinese punctuation end it, and so does a comma or\n"
              "semicolon before the next \"http://\" or \"https://\" (\"A,B\"\n"
              "is two links); the . , ; : ! ? ' \" it ends with belong to\n"
              "the sentence, and so does a closing \")\" that opens\n"
              "nowhere in it (\"(http://.../i/photo/3)\"). A text that is\n"
              "one address is fetched whole, less the blanks and control\n"
              "characters at its ends and such punctuation. A page is\n"
              "decoded by the charset its answer names,\n"
              "else by the one it declares in its first 1024 bytes\n"
              "(<meta charset=...>, or the http-equiv form), else as\n"
              "UTF-8"}},
    {Heading::Sources,
     {.name = "--page",
      .letter = 'p',
      .value = "FILE",
      .help = "a page of UTF-8 text read from FILE, used as the fetched\n"
              "page without any address check: an ordinary file, a pipe\n"
              "(--page <(curl -s URL)) or - for standard input, of at\n"
              "most 32 MiB, as a fetched page may be (more is 页面过大). A\n"
              "folder cannot be read (无法读取文件)"},
     [](CliOptions& options, const Value& value) -> Taken {
         // A value is missing only when --page is the last word, because otherwise the next word
         // is taken whatever it looks like: "--page -" reads "-" as the file name, which the help
         // treats as standard input.
         if (!value)
             return usageError(u"--page needs a file"_s);
         // Page files join the same ordered source list as addresses, so "A --page f B" is handled
         // as A, then f, then B.
         options.sources.push_back({*value, CliOptions::Source::PageFile});
         return {};
     }},
    {Heading::Sources,
     {.name = "-",
      .help = "addresses read from standard input, one per line, each\n"
              "handled as it arrives, so that a list can be piped in;\n"
              "blank lines, and lines whose first character other than a\n"
              "blank is \"#\", are skipped. A line longer than 65536 bytes,\n"
              "or one holding a NUL byte, is no address: it is reported\n"
              "on stderr with its number (not its text) and skipped, and\n"
              "the run goes on with the next line. Standard input is read\n"
              "once: by the first \"-\" or \"--page -\""}},
    {Heading::Options,
     {.name = "--record", .letter = 'r', .help = "also print \"record\": the page record's slots 0 to 12"},
     [](CliOptions& options, const Value&) -> Taken {
         options.withRecord = true;
         return {};
     }},
    {Heading::Options,
     {.name = "--download",
      .letter = 'd',
      .value = "DIR",
      .help = "after each source whose page names a video of its own (see\n"
              "\"status_line\"), download that video into DIR, created if\n"
              "missing (when it cannot be, the program says why and stops\n"
              "with exit status 1). The file is named as the window\n"
              "proposes, \"DATE_AUTHOR_DESCRIPTION.mp4\", with \" (1)\", \"\n"
              "(2)\"... added rather than replacing a file or taking a\n"
              "name another download is writing; only http and https\n"
              "addresses are downloaded, and a video already saved in\n"
              "this run is not downloaded again. The line gets\n"
              "\"download\": {\"path\": P, \"bytes\": N}, or \"download_error\":\n"
              "REASON. Progress goes to stderr: a line redrawn in place\n"
              "on a terminal, else a line at the start and one at the end\n"
              "of each download; text from pages and servers has its\n"
              "control characters replaced there. While a download runs\n"
              "its bytes are in \"NAME.part\" beside the file. Stopped by\n"
              "SIGINT (Ctrl+C), SIGTERM or SIGHUP, the run removes that\n"
              "part file before it ends (unless --continue): nothing is\n"
              "resumed, and the next run saves under the name again. A\n"
              "connection that drops when the server named the file's\n"
              "version (a strong ETag or Last-Modified) is carried on\n"
              "from its last byte by itself, up to 5 times, after\n"
              "pauses of 1, 2, 4, 8 and 16 seconds."},
     [](CliOptions& options, const Value& value) -> Taken {
         // Rejects both a final "--download" and an empty value such as "--download=" or "-d ''".
         if (!value || value->isEmpty())
             return usageError(u"--download needs a folder"_s);
         options.downloadFolder = *value;
         return {};
     }},
    {Heading::Options,
     {.name = "--output",
      .letter = 'o',
      .value = "TEMPLATE",
      .help = "with --download: name each file by TEMPLATE instead, a\n"
              "file name in DIR with the fields {date}, {author},\n"
              "{description} (the page's, as the window's name takes\n"
              "them), {id} (the page's identifier, after the photo page\n"
              "prefix; empty for --page) and {ext} (the video's\n"
              "extension, else mp4), e.g. \"{id}_{author}.{ext}\". The name\n"
              "is made safe and cut short as the window's is, and is\n"
              "numbered rather than replacing a file"},
     [](CliOptions& options, const Value& value) -> Taken {
         if (!value || value->isEmpty())
             return usageError(u"--output needs a file name template"_s);
         // The template is one file name inside the folder, so any slash, such as "sub/{id}", is
         // refused.
         if (value->contains(u'/'))
             return usageError(u"--output names a file inside the --download folder, without '/'"_s);
         // A non-empty result is taken as an unrecognised field and quoted in the usage error.
         const QString unknown = unknownNameField(*value);
         if (!unknown.isEmpty())
             return usageError(u"unknown field %1 in --output (fields: {date} {author} {description} {id} {ext})"_s.arg(
                 quoted(unknown)));
         options.outputTemplate = *value;
         return {};
     }},
    {Heading::Options,
     {.name = "--no-overwrite",
      .letter = 'n',
      .help = "with --download: a video saved into DIR before (its file,\n"
              "under its name or a numbered one, records its address) is\n"
              "not downloaded again: the line gets \"download\": {\"path\":\n"
              "P, \"skipped\": true}, so that a list can be run again\n"
              "after an interruption; another video of the same name is\n"
              "numbered"},
     [](CliOptions& options, const Value&) -> Taken {
         options.noOverwrite = true;
         return {};
     }},
    {Heading::Options,
     {.name = "--limit-rate",
      .value = "RATE",
      .help = "with --download: take each video at most RATE bytes a\n"
              "second, over all its connections together; RATE as curl\n"
              "spells it: 512000, 500K, 2M, 1.5G (K, M and G: 1024,\n"
              "1024², 1024³)"},
     [](CliOptions& options, const Value& value) -> Taken {
         // With no value, or one that does not parse, the optional is empty and the same usage
         // error covers both.
         const std::optional<qint64> bytes = value ? parseByteRate(*value) : std::nullopt;
         if (!bytes)
             return usageError(u"--limit-rate needs a rate such as 500K or 2M"_s);
         // The final check ties --limit-rate to --download only when the stored rate is above
         // zero.
         options.limitRate = *bytes;
         return {};
     }},
    {Heading::Options,
     {.name = "--continue",
      .help = "with --download: a part file stays when the run is\n"
              "stopped (a signal, as above) or the download fails, with\n"
              "a record of the file's version (its ETag or\n"
              "Last-Modified, and its length) kept in extended\n"
              "attributes, and a later run with --continue carries it on\n"
              "with one range request when the server proves it is the\n"
              "same file (If-Range); otherwise it starts over. Where the\n"
              "file system keeps no extended attributes, nothing is\n"
              "carried on"},
     [](CliOptions& options, const Value&) -> Taken {
         // Only the flag is set here; the check that it goes with --download runs after all words
         // are read.
         options.carryOn = true;
         return {};
     }},
    {Heading::Options,
     {.name = "--connections",
      .value = "N",
      .help = "with --download: fetch a large file (4 MiB or more) whose\n"
              "server serves it in ranges of one version (a length, an\n"
              "ETag or Last-Modified) over up to N connections at once,\n"
              "1 to 16 (default 4); 1: over one"},
     [](CliOptions& options, const Value& value) -> Taken {
         bool ok = false;
         // ok starts false and stays false when there is no value, so the short-circuit in the
         // next test keeps value-> from being reached on an empty optional.
         const int connections = value ? value->toInt(&ok) : 0;
         // toInt accepts a leading plus sign, so "+4" is refused explicitly; "0" and "17" fail the
         // range check.
         if (!ok || connections < 1 || connections > 16 || value->startsWith(u'+'))
             return usageError(u"--connections needs a number from 1 to 16"_s);
         options.connections = connections;
         return {};
     }},
    {Heading::Options,
     {.name = "--quiet", .letter = 'q', .help = "no progress on stderr; failures are still said there"},
     [](CliOptions& options, const Value&) -> Taken {
         options.quiet = true;
         return {};
     }},
    {Heading::Options, {.name = "--", .help = "what follows is a SOURCE, even when it begins with \"-\""}},
    {Heading::Options,
     {.name = "--help", .letter = 'h', .help = "show this help and exit"},
     [](CliOptions&, const Value&) -> Taken { return said(helpText()); }},
    {Heading::Options,
     {.name = "--version", .help = "show the version and exit"},
     [](CliOptions&, const Value&) -> Taken { return said("pellucor-extract " PELLUCOR_VERSION "\n"); }},
};

// "usage: pellucor-extract [OPTION]... [--] SOURCE...  (SOURCE: ADDRESS | --page FILE | -; see --help)"
QByteArray usageLine()
{
    // Only Sources entries are joined, in table order, with " | " between them; the first has no
    // separator.
    QByteArray sources;
    for (const Option& option : Table) {
        if (option.heading == Heading::Sources)
            sources += (sources.isEmpty() ? "" : " | ") + usageWords(option.word);
    }
    return "usage: pellucor-extract [OPTION]... [--] SOURCE...  (SOURCE: " + sources + "; see --help)\n";
}

QByteArray helpText()
{
    // Two passes over Table put every source before every option, whatever order the table itself
    // mixes them in.
    QByteArray help = HelpIntro;
    for (const Option& option : Table) {
        if (option.heading == Heading::Sources)
            appendOptionHelp(help, option.word);
    }
    help += "\nOptions:\n";
    for (const Option& option : Table) {
        if (option.heading == Heading::Options)
            appendOptionHelp(help, option.word);
    }
    return help + HelpOptionsNote + HelpAfter;
}

QLatin1StringView nameOf(const Option& option)
{
    // Built from the pointer and the length, so the name needs no terminating zero.
    return QLatin1StringView(option.word.name.data(), qsizetype(option.word.name.size()));
}

const Option* optionNamed(QStringView name)
{
    for (const Option& option : Table) {
        // Entries without take never match, so "--" and "-" cannot be found here and are handled
        // by parseCliOptions itself; the comparison is exact and case-sensitive.
        if (option.take && nameOf(option) == name)
            return &option;
    }
    return nullptr;
}

const Option* optionLettered(QChar letter)
{
    for (const Option& option : Table) {
        // A letter of 0 marks an entry with no short form, so it is skipped rather than compared.
        if (option.take && option.word.letter != 0 && QLatin1Char(option.word.letter) == letter)
            return &option;
    }
    return nullptr;
}

} // namespace

CliOptions parseCliOptions(const QStringList& args)
{
    CliOptions options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A word is a source when it comes after "--", is exactly "-", or does not begin with '-';
        // "-x" after "--" is an address.
        if (optionsEnded || arg == u"-"_s || !arg.startsWith(u'-')) {
            // Only "-" before "--" means standard input; in "-- -" the "-" is kept as an address.
            if (arg == u"-"_s && !optionsEnded)
                options.sources.push_back({{}, CliOptions::Source::StandardInput});
            else
                options.sources.push_back({arg, CliOptions::Source::Address});
            continue;
        }
        // A second "--" never reaches here, because once options have ended it was already taken
        // as a source above.
        if (arg == u"--"_s) {
            optionsEnded = true;
            continue;
        }
        if (arg.startsWith(u"--"_s)) {
            // --name=value is --name value, as getopt reads it.
            const qsizetype equals = arg.indexOf(u'=');
            // indexOf finds the first '=', so "--download=a=b" gives the name "--download" and the
            // value "a=b".
            const QString name = equals < 0 ? arg : arg.left(equals);
            const Option* option = optionNamed(name);
            if (!option)
                return usageError(u"unknown option %1"_s.arg(quoted(name)));
            // A flag given a value, such as "--quiet=1", is refused rather than having the value
            // ignored.
            if (equals >= 0 && !option->word.takesValue())
                return usageError(u"option %1 takes no value"_s.arg(quoted(name)));
            Value value;
            // An attached value wins; otherwise the next word is consumed even when it starts with
            // '-', so "--download -q" takes "-q" as the folder.
            if (equals >= 0)
                value = arg.mid(equals + 1);
            else if (option->word.takesValue() && i + 1 < args.size())
                value = args[++i];
            // A set result ends parsing at once, so words after "--help" are never checked, and
            // "--help --bogus" still prints the help.
            if (Taken end = option->take(options, value))
                return *end;
            continue;
        }
        // Short options, as getopt reads them: several letters in one word
        // (-qn), and a value either attached (-dDIR) or the next word.
        for (qsizetype at = 1; at < arg.size(); ++at) {
            // Letters are read from position 1, after the leading '-'; in "-qn" q and then n are
            // each looked up and taken in turn.
            const Option* option = optionLettered(arg[at]);
            // The message quotes just the offending letter with a dash, e.g. '-x' for "-qx".
            if (!option)
                return usageError(u"unknown option %1"_s.arg(quoted(u"-"_s + arg[at])));
            Value value;
            if (option->word.takesValue()) {
                // The rest of the word is the value when any is left, so "-qdDIR" sets quiet and
                // then takes "DIR" for -d.
                if (at + 1 < arg.size())
                    value = arg.mid(at + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                // Jumping to the end stops the rest of the word from being read as more letters
                // once it has become a value.
                at = arg.size();
            }
            if (Taken end = option->take(options, value))
                return *end;
        }
    }
    // These checks run after every word, so option order does not matter: "-o X -d DIR" is
    // accepted.
    if (options.sources.empty())
        return usageError(u"no source given"_s);
    if (options.downloadFolder.isEmpty() && (!options.outputTemplate.isEmpty() || options.noOverwrite))
        return usageError(u"--output and --no-overwrite go with --download"_s);
    // A rate parsed as zero does not trigger this check, since only a positive limitRate needs
    // --download.
    if (options.downloadFolder.isEmpty() && (options.limitRate > 0 || options.carryOn))
        return usageError(u"--limit-rate and --continue go with --download"_s);
    return options;
}

} // namespace pellucor
