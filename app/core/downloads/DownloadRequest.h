#pragma once

#include <QString>

#include <chrono>

namespace pellucor {

// What to download, where to, and how; the one place a new download option goes.
struct DownloadRequest
{
    // What a file already at the target meets.
    enum class Existing {
        // The download takes the first free name of "name", "stem (1).ext",
        // "stem (2).ext"...: nothing is overwritten.
        Number,
        // The file is replaced once the download is complete: the user who
        // chose the path in a save dialog has agreed to that.
        Replace,
    };

    QString address; // http or https
    QString target; // the file's path
    Existing existing = Existing::Number;
    // A transfer that receives fewer than `stallBytes` in `stallPeriod` has
    // stalled and fails; its part file stays for a retry.
    qint64 stallBytes = 1024;
    std::chrono::seconds stallPeriod{60};
    // The most bytes a second the download takes, over all its connections
    // together; 0: as fast as they come.
    qint64 maxBytesPerSecond = 0;
    // How many connections a large file that the server serves in ranges
    // comes over at once; 1: one.
    int connections = 4;
    // The part file outlives the program: it stays when the download is
    // ended with the program or fails, with a record of the file's version,
    // and a later download of the same address into the same name carries
    // it on when the server proves it is the same file.
    bool keepPart = false;
};

// How a download carries on by itself after its connection dropped (cut,
// reset or timed out mid-file): from its last byte, after a pause that
// doubles each time, a few times in all.
struct RetryPolicy
{
    int attempts = 5;
    std::chrono::milliseconds firstPause{1000};
};

// A download that is complete: where the file is, and how large.
struct SavedFile
{
    QString path;
    qint64 bytes = 0;
    // The file records the address it came from (see FileOrigin); a file
    // system without user attributes keeps no record.
    bool originKept = false;
};

} // namespace pellucor
