#pragma once

#include "result/Result.h"

#include <QString>

namespace pellucor {

// Why a file a download writes, or the name it is to take, could not be had:
// what was being done, to which path, and the reason the system gave. The
// words the user reads are chosen where the failure is shown
// (words/FailureText.h).
struct FileError
{
    enum class Kind {
        NameUnusable, // a name that cannot even be looked at: too long, or in a folder that cannot be searched
        CannotCreatePart,
        PartNamesTaken, // every name tried for the part file is taken
        NoFreeName, // every numbered name for `name` in the folder `path` is taken
        CannotEmptyPart, // emptied to start over, or cut back to carry on
        CannotAppendPart,
        CannotWrite,
        PartReplaced, // the part file's name no longer leads to the file written
        CannotSaveAs, // the complete file cannot take its name, `path`
        CannotRecord, // the file system keeps no record on the file
    };

    Kind kind = Kind::CannotWrite;
    QString path{}; // the file, or folder, it is about; empty when none is named
    QString name{}; // the name asked for, where it is not in `path`
    QString detail{}; // the system's own reason (strerror); empty when it gave none
};

template <class T = void> using FileResult = Result<T, FileError>;

} // namespace pellucor
