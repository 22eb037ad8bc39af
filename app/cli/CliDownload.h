#pragma once

#include "files/DownloadName.h"
#include "result/Result.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace pellucor {

class Transport;

// A video saved: where, and how many bytes.
struct SavedVideo
{
    QString path;
    qint64 bytes = 0;
};

// Downloads the video at `address` into `folder` under the name the window would
// propose, numbered rather than replacing a file already there. Runs the event
// loop until the transfer ends; reports progress on stderr.
Result<SavedVideo>
downloadVideo(Transport& transport, const QString& folder, const QString& address, const NameHint& hint);

struct ExtractionOutcome;

// The videos a run of pellucor-extract saves into its --download folder: the
// folder is made if missing, and a video already saved in the run is not
// downloaded again.
class VideoDownloads
{
public:
    // An empty `folder`: the run downloads nothing.
    VideoDownloads(Transport& transport, const QString& folder);

    // Makes the folder; false, having said why on stderr, when it cannot be made.
    bool prepare();
    // Saves the video a fetched page named itself, and says how in the line
    // ("download" or "download_error"); false when the download failed.
    bool save(const ExtractionOutcome& outcome, QJsonObject& line);

private:
    Transport& m_transport;
    QString m_folder;
    QHash<QString, SavedVideo> m_saved; // by video address
};

} // namespace pellucor
