#pragma once

#include "files/FileError.h"
#include "files/FileOrigin.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace pellucor {

// The file a download writes before it is complete. It is created beside the
// target and only ever as a new file, so nothing already at its name (a file,
// or a link leading out of the folder) is opened or written; it stays open for
// the whole download, so a retry writes to this very file whatever happens to
// its name meanwhile; and it takes the target's name only once complete.
// A failure says what failed, where, and what the system said (FileError).
class PartFile
{
public:
    PartFile() = default;
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Takes the first of `name`, "stem (1).ext", "stem (2).ext"... in `folder`
    // that is free together with its part name, and creates that part file. The
    // target is never replaced: if its name is taken by the end, the next free
    // numbered name is used. Each name, its part name too, is cut short where the
    // folder's file system would find it too long.
    FileResult<> reserveNumbered(const QString& folder, const QString& name);
    // Creates the part file for `target`, which the user agreed to replace:
    // "target.part", or another new name beside it when that one is taken, each
    // cut short where the file system would find it too long.
    FileResult<> reserveReplacing(const QString& target);

    // A part file an earlier run left at a name this one takes, held by no
    // one, that records `address` as its origin, is carried on instead of
    // removed (see FileOrigin's PartRecord).
    void adoptPartsOf(const QString& address) { m_adoptFor = address; }
    bool wasAdopted() const { return m_adopted; }
    PartRecord record() const;
    FileResult<> keepRecord(const PartRecord& record);
    void forgetRecord();

    // How long, in UTF-8 bytes, a numbered name in `folder` may be: what its
    // file system takes, less the part file's suffix.
    static qsizetype longestTargetName(const QString& folder);

    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString targetPath() const { return m_target; }

    // Whether the part file's name still leads to the file held open.
    bool isIntact() const;
    qint64 size() const;
    FileResult<> truncate(); // empties the file, to start over
    FileResult<> seekToEnd(); // to carry on after what is there
    FileResult<> write(QByteArrayView data);
    // Writes at `offset`, wherever the file's position is, and the position
    // stays; a negative offset writes at the position, as write() does.
    FileResult<> writeAt(qint64 offset, QByteArrayView data);
    // Keeps the first `size` bytes, to carry on after them.
    FileResult<> cutTo(qint64 size);
    // Records on the file the address it comes from (see FileOrigin).
    FileResult<> recordOrigin(const QString& address);

    // Gives the complete file its target's name and closes it.
    FileResult<> publish();
    // Removes the part file, if its name still leads to it, and closes it.
    void remove();
    void close();

private:
    enum class Created { Yes, Taken }; // taken: something is at the name
    FileResult<Created> create(const QString& path);
    FileResult<> publishNumbered();

    bool adopt(const QByteArray& path);

    QString m_adoptFor;
    bool m_adopted = false;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_path;
    QString m_target;
    bool m_replacing = false;
    // For numbered names: the folder, the proposed name, the number used and
    // how long a target's name may be there.
    QString m_folder;
    QString m_name;
    int m_number = 0;
    qsizetype m_nameBytes = 0;
};

} // namespace pellucor
