#pragma once

#include <QString>

namespace pellucor {

// "512 B", "54.1 KB", "3.2 MB": sizes as download progress shows them.
QString formatBytes(qint64 bytes);
QString formatSpeed(double bytesPerSecond); // "350.0 KB/s"

} // namespace pellucor
