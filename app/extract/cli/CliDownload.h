#pragma once

#include "net/DownloadName.h"

#include <QString>

class QNetworkAccessManager;

namespace pellucor {

struct CliDownloadResult
{
    bool ok = false;
    QString path; // where the file was saved
    qint64 bytes = 0;
    QString error; // why it was not
};

// Downloads the video at `address` into `folder` under the name the window would
// propose, numbered rather than replacing a file already there. Runs the event
// loop until the transfer ends; reports progress on stderr.
CliDownloadResult
downloadVideo(QNetworkAccessManager& network, const QString& folder, const QString& address, const NameHint& hint);

} // namespace pellucor
