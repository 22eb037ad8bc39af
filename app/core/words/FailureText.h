#pragma once

#include "downloads/DownloadResult.h"
#include "files/FileError.h"
#include "net/FetchError.h"

#include <QString>

namespace pellucor {

// Where each failure the core tells as facts becomes the words the user
// reads: the window, the progress windows and pellucor-extract all take them
// from here, and the core below composes none.

// What the failure is being told about: a page (or picture, or version file)
// the program reads, or a file the user downloads. A few kinds read
// differently to the user for each.
enum class FetchContext { Page, Download };

// The short reason a fetch failed.
QString fetchFailureText(FetchError::Kind kind, FetchContext context = FetchContext::Page);
// What failed with a part file or a download's target, and the system's own reason.
QString fileFailureText(const FileError& error);
// Why a download failed, as its progress window and pellucor-extract say it.
QString downloadFailureText(const DownloadError& error);

} // namespace pellucor
