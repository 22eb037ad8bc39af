#pragma once

#include "process/CommandLine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellucor {

// What pellucor-extract was asked to do.
struct CliOptions
{
    struct Source
    {
        enum Kind {
            Address,
            PageFile, // a page read from a file
            StandardInput, // addresses, one per line
        };
        QString text; // the address or the file's path
        Kind kind = Address;
    };

    bool withRecord = false;
    QString downloadFolder; // empty: no downloads
    QString outputTemplate; // the downloaded file's name; empty: the window's
    bool noOverwrite = false; // a video whose name is taken is not downloaded
    bool quiet = false; // no progress on stderr
    qint64 limitRate = 0; // bytes a second for each download; 0: no limit
    int connections = 4; // for each download of a large file
    bool carryOn = false; // --continue: part files outlive the run
    std::vector<Source> sources;
    // Set when the program is done already (--help, --version, a usage
    // error): the status it ends with.
    std::optional<int> exitStatus;
};

// Exit statuses: a fetch or a download failed; an address was refused; a page
// named no video of its own. A usage error ends with ExitUsage.
inline constexpr int ExitFailed = 1;
inline constexpr int ExitRefused = 2;
inline constexpr int ExitNoVideo = 3;

// Reads the arguments (without the program's name); prints help, the version
// or what is wrong with them where that ends the program.
CliOptions parseCliOptions(const QStringList& args);

} // namespace pellucor
