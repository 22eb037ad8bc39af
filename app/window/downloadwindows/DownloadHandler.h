#pragma once

#include "files/DownloadName.h"

#include <QString>

namespace pellucor {

// Takes a video to download, the way a browser does when it is sent to a
// file: it asks where to save it and carries the transfer on by itself. The
// hint names the file.
class DownloadHandler
{
public:
    virtual ~DownloadHandler() = default;
    virtual void download(const QString& address, const NameHint& hint) = 0;
    // How many transfers are under way.
    virtual int runningCount() const = 0;
    // Ends every download, as when the program is left: the transfers under
    // way are cancelled, and what failed ones kept for a retry is dropped.
    virtual void endAll() = 0;
};

} // namespace pellucor
