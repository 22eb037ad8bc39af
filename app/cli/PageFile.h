#pragma once

#include "result/Result.h"

#include <QString>

namespace pellucor {

// Why a page file could not be read: the status line's words and the file
// system's, in English.
struct UnreadPage
{
    QString reason;
    QString error;
};

// A page read from a local file, as if it had been fetched: UTF-8 text no
// larger than a fetch takes, from an ordinary file, a pipe or a device, or
// from standard input for "-".
Result<QString, UnreadPage> readPageFile(const QString& path);

} // namespace pellucor
