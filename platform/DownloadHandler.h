#pragma once

#include <QString>

namespace pellucor {

// Takes an address to download, the way a browser does when it is sent to a
// file: it asks where to save it and carries the transfer on by itself.
class DownloadHandler
{
public:
    virtual ~DownloadHandler() = default;
    virtual void navigate(const QString& address) = 0;
};

} // namespace pellucor
