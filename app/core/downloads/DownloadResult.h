#pragma once

#include "downloads/DownloadRequest.h"
#include "files/FileError.h"
#include "net/FetchError.h"

#include <QString>

#include <chrono>

namespace pellucor {

// Why a download failed, as facts: the words the user reads are chosen where
// it is shown (words/FailureText.h), the progress window's and the command
// line's alike.
struct DownloadError
{
    enum class Kind {
        NotDownloadable, // not an http or https address
        Fetch, // the transfer failed: `fetch` says how
        StalledSilent, // nothing came for `period`
        StalledSlow, // less than `least` bytes came in `period`
        ServerAnswered, // an error status, `status`, with the server's reason phrase in `detail`
        NoFileSent, // a status, `status`, that has no content
        OnlyPartOfTheFile, // a part nobody asked for, of a file of unknown length
        EncodedFile, // sent encoded, by the codings in `detail`
        WebPageNotVideo, // a web page where the file was to be
        NothingSent, // an answer without a byte
        ConnectionCut, // it ended at `received` of the `total` bytes it said it had
        File, // the part file or the target: `file` says how
    };

    Kind kind = Kind::NothingSent;
    FetchError fetch{};
    FileError file{};
    int status = 0;
    QString detail{}; // the server's, as it sent it
    std::chrono::seconds period{0};
    qint64 least = 0;
    qint64 received = 0;
    qint64 total = -1;
};

// How a download ended: its file saved, failed (it may be started again, and
// end again) or cancelled. The one way the end of a download is told
// (DownloadService::finished).
struct DownloadResult
{
    enum class Status { Saved, Failed, Cancelled };

    Status status = Status::Cancelled;
    SavedFile saved{}; // once saved
    DownloadError error{}; // once failed
};

} // namespace pellucor
