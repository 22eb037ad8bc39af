#pragma once

#include <QString>

#include <optional>

namespace pellucor {

// "512 B", "54.1 KB", "3.2 MB": sizes as download progress shows them.
QString formatBytes(qint64 bytes);
QString formatSpeed(double bytesPerSecond); // "350.0 KB/s"
// A rate as curl's --limit-rate takes it, in bytes a second: "512000",
// "500K", "1.5M", "2g" (K, M and G count 1024, 1024² and 1024³). Nothing
// for anything else, and for a rate of no bytes.
std::optional<qint64> parseByteRate(const QString& text);

} // namespace pellucor
