#pragma once

#include "downloads/DownloadRequest.h"
#include "files/DownloadName.h"
#include "result/Result.h"
#include "text/JsonText.h"

#include <QHash>
#include <QString>

namespace pellucor {

class DownloadService;

// Downloads a video as `request` says, with the service. Runs the event loop
// until the transfer ends; reports progress on stderr unless `quiet`, and a
// failure always.
Result<SavedFile> downloadVideo(DownloadService& service, const DownloadRequest& request, bool quiet);

struct ExtractionOutcome;

// How a run of pellucor-extract saves videos.
struct DownloadSettings
{
    QString folder; // empty: the run downloads nothing
    QString nameTemplate; // empty: the name the window proposes
    bool noOverwrite = false; // a video saved from the same address before is skipped
    bool quiet = false;
    qint64 maxBytesPerSecond = 0; // each download's; 0: no limit
    int connections = 4;
    bool keepParts = false; // part files outlive the run, to be carried on
};

// The videos a run of pellucor-extract saves into its --download folder: the
// folder is made if missing, and a video already saved in the run is not
// downloaded again.
class VideoDownloads
{
public:
    VideoDownloads(DownloadService& service, DownloadSettings settings);

    // Makes the folder; false, having said why on stderr, when it cannot be made.
    bool prepare();
    // Saves the video a fetched page named itself, and says how in the line
    // ("download" or "download_error"); false when the download failed.
    // `pageId` fills the name template's {id}.
    bool save(const ExtractionOutcome& outcome, const QString& pageId, JsonObjectText& line);

private:
    QString targetName(const ExtractionOutcome& outcome, const QString& pageId) const;

    DownloadService& m_service;
    DownloadSettings m_settings;
    QHash<QString, SavedFile> m_saved; // by video address
    bool m_toldUnrecorded = false;
};

} // namespace pellucor
