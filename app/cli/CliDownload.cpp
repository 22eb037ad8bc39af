#include "cli/CliDownload.h"

#include "downloads/ByteSizes.h"
#include "downloads/DownloadService.h"
#include "extract/PageExtractor.h"
#include "files/FileOrigin.h"
#include "words/FailureText.h"
#include "words/Words.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr qsizetype ShownNameLength = 32;
constexpr qint64 RedrawMs = 200;

// Addresses, names and reasons come from pages and servers. On a terminal a
// control character in them is a command (a new title, a cleared screen, a
// line drawn over this one) and a direction mark reorders what is read, so
// each is shown as U+FFFD instead.
QString forTerminal(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        if (hidden)
            shown.append(QChar::ReplacementCharacter);
        else
            shown.append(QString::fromUcs4(&c, 1));
    }
    return shown;
}

void printErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// On a terminal: one line redrawn in place. Elsewhere (a log, a pipe): a line
// at the start and one at the end, nothing in between.
class ProgressReport
{
public:
    ProgressReport(const DownloadJob& job, bool quiet)
        : m_job(job)
        , m_terminal(::isatty(::fileno(stderr)) == 1)
        , m_quiet(quiet)
    {
        const QString name = QFileInfo(job.targetPath()).fileName();
        m_name = forTerminal(name.size() > ShownNameLength ? name.left(ShownNameLength - 1) + u"…"_s : name);
        if (!m_terminal && !m_quiet)
            printErr(u"downloading %1 -> %2\n"_s.arg(forTerminal(job.address()), forTerminal(job.targetPath())));
        m_sinceRedraw.start();
        update(true);
    }

    void update(bool force = false)
    {
        if (!m_terminal || m_quiet || (!force && m_sinceRedraw.elapsed() < RedrawMs))
            return;
        m_sinceRedraw.restart();
        const qint64 received = m_job.bytesReceived();
        const qint64 total = m_job.bytesTotal();
        QString line = m_name + u"  "_s + formatBytes(received);
        if (total > 0)
            line += u" / %1  %2%"_s.arg(formatBytes(total)).arg(received * 100 / total, 3);
        line += u"  "_s + formatSpeed(m_job.bytesPerSecond());
        printErr(u"\r"_s + line + u"\x1b[K"_s);
    }

    void retrying(int attempt)
    {
        if (m_quiet)
            return;
        printErr((m_terminal ? u"\r\x1b[K"_s : QString()) + forTerminal(words::ConnectionRetry.arg(attempt)) + u"\n"_s);
        update(true);
    }

    void end(const Result<SavedFile>& saved)
    {
        if (m_terminal && !m_quiet)
            printErr(u"\r\x1b[K"_s);
        if (saved && !m_quiet)
            printErr(u"saved %1 (%2 bytes)\n"_s.arg(forTerminal(saved.value().path)).arg(saved.value().bytes));
        else if (!saved)
            printErr(u"download failed: %1: %2\n"_s.arg(forTerminal(m_job.address()), forTerminal(saved.error())));
    }

private:
    const DownloadJob& m_job;
    const bool m_terminal;
    const bool m_quiet;
    QString m_name;
    QElapsedTimer m_sinceRedraw;
};

// The file a download saved, or why there is none, in the window's words.
Result<SavedFile> savedOrWhy(const DownloadResult& result)
{
    switch (result.status) {
    case DownloadResult::Status::Saved:
        return result.saved;
    case DownloadResult::Status::Failed:
        return Failure{downloadFailureText(result.error)};
    case DownloadResult::Status::Cancelled:
        break;
    }
    return Failure{words::Cancelled};
}

} // namespace

Result<SavedFile> downloadVideo(DownloadService& service, const DownloadRequest& request, bool quiet)
{
    if (!DownloadJob::isDownloadable(request.address)) {
        const QString why = words::NotDownloadable;
        printErr(u"download failed: %1: %2\n"_s.arg(forTerminal(request.address), forTerminal(why)));
        return Failure{why};
    }

    // The job takes the first name that is free, with its part name, as it
    // starts; another run into the same folder takes another. Its progress is
    // told from the event loop, so nothing is missed before the loop runs;
    // its end may be said before start() returns.
    QEventLoop loop;
    DownloadJob* ours = nullptr;
    std::optional<DownloadResult> ending;
    QObject::connect(&service, &DownloadService::added, &loop, [&ours](DownloadJob* job) {
        if (!ours)
            ours = job;
    });
    QObject::connect(&service, &DownloadService::finished, &loop, [&](DownloadJob* job, const DownloadResult& result) {
        if (job != ours || ending)
            return;
        ending = result;
        loop.quit();
    });
    DownloadJob* job = service.start(request);
    ProgressReport report(*job, quiet);
    if (!ending) {
        QObject::connect(job, &DownloadJob::progress, &loop, [&report] { report.update(); });
        QObject::connect(job, &DownloadJob::retrying, &loop, [&report](int attempt) { report.retrying(attempt); });
        loop.exec();
    }
    const Result<SavedFile> saved = savedOrWhy(*ending);
    report.end(saved);
    service.release(job); // what a failed one kept goes: no one is left to carry it on
    return saved;
}

VideoDownloads::VideoDownloads(DownloadService& service, DownloadSettings settings)
    : m_service(service)
    , m_settings(std::move(settings))
{
}

bool VideoDownloads::prepare()
{
    if (m_settings.folder.isEmpty())
        return true;
    // The command is right but the file system refuses: a failure, not a usage error.
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(m_settings.folder).toStdString(), error);
    if (error) {
        std::fprintf(stderr,
                     "pellucor-extract: cannot create the --download folder %s: %s\n",
                     QFile::encodeName(m_settings.folder).constData(),
                     error.message().c_str());
        return false;
    }
    m_settings.folder = QDir(m_settings.folder).absolutePath();
    return true;
}

QString VideoDownloads::targetName(const ExtractionOutcome& outcome, const QString& pageId) const
{
    const QString& video = outcome.fields.video;
    if (m_settings.nameTemplate.isEmpty())
        return proposedDownloadName(outcome.nameHint, video);
    return templatedDownloadName(m_settings.nameTemplate, outcome.nameHint, pageId, video);
}

bool VideoDownloads::save(const ExtractionOutcome& outcome, const QString& pageId, JsonObjectText& line)
{
    const QString video = outcome.fields.video;
    if (m_settings.folder.isEmpty() || !outcome.gaveVideo)
        return true;
    if (!m_saved.contains(video)) {
        const QString name = targetName(outcome, pageId);
        const QString target = QDir(m_settings.folder).filePath(name);
        // A list run again skips what an earlier run saved, known by the
        // address recorded on the file; another video that happens to get
        // the same name is saved under the next numbered name.
        const QString copy = m_settings.noOverwrite ? savedCopy(m_settings.folder, name, video) : QString();
        if (!copy.isEmpty()) {
            if (!m_settings.quiet)
                printErr(u"skipped %1: the video is there\n"_s.arg(forTerminal(copy)));
            JsonObjectText skipped;
            skipped.insert("path"_L1, copy);
            skipped.insert("skipped"_L1, true);
            line.insert("download"_L1, skipped);
            return true;
        }
        const Result<SavedFile> download = downloadVideo(m_service,
                                                         {.address = video,
                                                          .target = target,
                                                          .maxBytesPerSecond = m_settings.maxBytesPerSecond,
                                                          .connections = m_settings.connections,
                                                          .keepPart = m_settings.keepParts},
                                                         m_settings.quiet);
        if (!download) {
            line.insert("download_error"_L1, download.error());
            return false;
        }
        m_saved.insert(video, download.value());
        // Said once: every later file there goes unrecorded too.
        if (m_settings.noOverwrite && !m_settings.quiet && !download.value().originKept && !m_toldUnrecorded) {
            m_toldUnrecorded = true;
            printErr(u"note: %1 keeps no record of where a file came from: a later --no-overwrite run "
                     "saves its videos again\n"_s.arg(forTerminal(m_settings.folder)));
        }
    }
    const SavedFile saved = m_saved.value(video);
    JsonObjectText downloaded;
    downloaded.insert("path"_L1, saved.path);
    downloaded.insert("bytes"_L1, saved.bytes);
    line.insert("download"_L1, downloaded);
    return true;
}

} // namespace pellucor
