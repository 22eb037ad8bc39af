// pellucor-extract: the window's extraction, for scripts. Each source is cut into
// one page record carried across all of them, as successive extractions in the
// window are, and reported as one JSON object per line.

#include "cli/AddressLines.h"
#include "cli/CliDownload.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/PageFile.h"
#include "downloads/DownloadService.h"
#include "extract/PageAddress.h"
#include "extract/PageExtractor.h"
#include "net/Transport.h"
#include "process/Interruptions.h"
#include "process/StandardStreams.h"

#include <QCoreApplication>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

int main(int argc, char* argv[])
{
    keepStandardStreams();
    QCoreApplication app(argc, argv);
    const CliOptions options = parseCliOptions(QCoreApplication::arguments().mid(1));
    if (options.exitStatus)
        return *options.exitStatus;

    const Settings settings = Settings::builtIn();
    Transport transport(settings.network);
    DownloadService downloadService(transport);
    // Ctrl+C, a kill or a hang-up ends the run without leaving a part file.
    Interruptions interruptions(u"pellucor-extract"_s, [&downloadService] { return downloadService.endAll(); });
    const QString prefix = settings.photoPagePrefix();
    PageExtractor extractor(transport, prefix, settings.pageLimits);
    VideoDownloads downloads(downloadService,
                             {options.downloadFolder,
                              options.outputTemplate,
                              options.noOverwrite,
                              options.quiet,
                              options.limitRate,
                              options.connections,
                              options.carryOn});
    if (!downloads.prepare())
        return ExitFailed;

    bool anyFailed = false;
    bool anyRefused = false;
    bool anyWithoutVideo = false;
    // A line that cannot be written means no one reads them any more: the run
    // stops there. Each line is written once its download has ended, so no
    // download is in flight then.
    int writeFailure = 0;
    auto handle = [&](const CliOptions::Source& source) {
        ExtractionOutcome outcome;
        if (source.kind == CliOptions::Source::PageFile) {
            const Result<QString, UnreadPage> page = readPageFile(source.text);
            outcome = page ? extractor.cutText(page.value())
                           : extractor.pageNotHad(page.error().reason, page.error().error);
        } else {
            outcome = extractor.extract(source.text);
        }
        JsonObjectText line = outcomeLine(source.text, outcome);
        if (outcome.ending == ExtractionOutcome::Ending::Refused) {
            anyRefused = true;
        } else {
            anyFailed |= !outcome.pageCame();
            anyWithoutVideo |= outcome.pageCame() && !outcome.gaveVideo;
            // Only a file's name needs the page's id.
            const QString pageId = source.kind == CliOptions::Source::PageFile || options.downloadFolder.isEmpty()
                ? QString()
                : pageIdentifier(extractor.pageAddress(source.text), prefix);
            anyFailed |= !downloads.save(outcome, pageId, line);
            if (options.withRecord)
                addRecord(line, extractor.strData());
        }
        if (!printLine(line))
            writeFailure = errno != 0 ? errno : EIO;
    };
    AddressLines input;
    for (const CliOptions::Source& source : options.sources) {
        QString address;
        if (source.kind != CliOptions::Source::StandardInput)
            handle(source);
        else
            while (writeFailure == 0 && input.next(address))
                handle({address, CliOptions::Source::Address});
        if (writeFailure != 0)
            return writeError("pellucor-extract", writeFailure);
    }
    anyRefused |= input.skipped() > 0;
    if (anyFailed)
        return ExitFailed;
    if (anyRefused)
        return ExitRefused;
    return anyWithoutVideo ? ExitNoVideo : 0;
}
