#pragma once

#include "net/GetBody.h"

#include <QString>

namespace pellucor {

// A page read from a local file, as if it had been fetched: an ordinary file
// of UTF-8 text no larger than a fetch takes.
FetchResult readPageFile(const QString& path);

} // namespace pellucor
