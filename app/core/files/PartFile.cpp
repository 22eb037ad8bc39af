#include "files/PartFile.h"

#include "files/DownloadName.h"
#include "files/FileOrigin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr int OtherPartNames = 100;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// What failed, on which path, and the reason the system gave.
Failure<FileError> failed(FileError::Kind kind, const QString& path, int error)
{
    return Failure{FileError{kind, path, {}, QString::fromLocal8Bit(std::strerror(error))}};
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether anything at all is at `path`, a dangling link included; an error
// other than "no such file" (a name too long, a folder that cannot be
// searched) says no name there is usable, and is no reason to try the next.
FileResult<bool> isTaken(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(encoded(path).constData(), &info) == 0)
        return true;
    const int error = errno;
    if (error == ENOENT)
        return false;
    return failed(FileError::Kind::NameUnusable, path, error);
}

// A part file is locked by the download that writes it for as long as that
// download holds it open, a failed one kept for a retry too; the lock goes
// with the process, however it ends. A part file nobody holds is what a
// download killed outright, or cut off by a power cut, left behind: it is
// removed, so that its name is used again instead of stepped around forever.
// Only a regular file is looked at, and only through a descriptor that did
// not follow a link; the lock then keeps any other copy of the program from
// taking the same file, and the name is checked to lead to it still.
// The file opened for `access` and locked, with what it is; -1 when it is not
// such an abandoned part file.
int lockAbandoned(const QByteArray& path, int access, struct stat& held)
{
    struct stat named
    {
    };
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return -1;
    const int fd = ::open(path.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat now
    {
    };
    if (::fstat(fd, &held) == 0 && sameFile(held, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.constData(), &now) == 0 && sameFile(now, held))
        return fd;
    ::close(fd);
    return -1;
}

bool removeAbandoned(const QByteArray& path)
{
    struct stat held
    {
    };
    const int fd = lockAbandoned(path, O_RDONLY, held);
    if (fd < 0)
        return false;
    const bool removed = ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

// Locks a part file just made. Another copy may have found it before the
// lock, taken it for abandoned and removed it: then it is not ours. A file
// system without locks leaves it unlocked, and nothing there is ever taken
// for abandoned either.
bool lockNew(int fd, const QByteArray& path, const struct stat& made)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    struct stat named
    {
    };
    return ::lstat(path.constData(), &named) == 0 && sameFile(named, made);
}

// The longest file name, in bytes, that the file system of `folder` takes.
qsizetype longestName(const QString& folder)
{
    const long limit = ::pathconf(encoded(folder.isEmpty() ? u"."_s : folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

const QString PartSuffix = u".part"_s;

} // namespace

PartFile::~PartFile()
{
    close();
}

// O_EXCL makes the creation fail on any existing name, a link included,
// instead of opening what is there. An abandoned part file at the name is
// removed, and the name tried once more.
FileResult<PartFile::Created> PartFile::create(const QString& path)
{
    close();
    m_adopted = false;
    m_path = path;
    const QByteArray name = encoded(path);
    auto createNew
        = [&name] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); };
    int fd = createNew();
    int error = fd < 0 ? errno : 0;
    if (error == EEXIST && !m_adoptFor.isEmpty() && adopt(name))
        return Created::Yes;
    if (error == EEXIST && removeAbandoned(name)) {
        fd = createNew();
        error = fd < 0 ? errno : 0;
    }
    if (fd < 0) {
        if (error == EEXIST)
            return Created::Taken;
        return failed(FileError::Kind::CannotCreatePart, path, error);
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return failed(FileError::Kind::CannotCreatePart, path, error);
    }
    if (!lockNew(fd, name, info)) {
        ::close(fd);
        return Created::Taken;
    }
    m_fd = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    return Created::Yes;
}

// An abandoned part file, by the lock as removeAbandoned() tells it, of the
// address asked for: held from now on as if just made.
bool PartFile::adopt(const QByteArray& path)
{
    struct stat held
    {
    };
    const int fd = lockAbandoned(path, O_WRONLY, held);
    if (fd < 0)
        return false;
    if (recordedPart(fd).address != m_adoptFor) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_device = held.st_dev;
    m_inode = held.st_ino;
    m_adopted = true;
    return true;
}

PartRecord PartFile::record() const
{
    return m_fd >= 0 ? recordedPart(m_fd) : PartRecord{};
}

FileResult<> PartFile::keepRecord(const PartRecord& record)
{
    return pellucor::recordPart(m_fd, record);
}

void PartFile::forgetRecord()
{
    if (m_fd >= 0)
        forgetPart(m_fd);
}

qsizetype PartFile::longestTargetName(const QString& folder)
{
    return qMin(MaxDownloadNameBytes, longestName(folder) - PartSuffix.size());
}

FileResult<> PartFile::reserveNumbered(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    m_replacing = false;
    m_folder = folder;
    m_name = name;
    m_nameBytes = longestTargetName(folder);
    for (int n = 0; n <= MaxNumberedNames; ++n) {
        const QString target = dir.filePath(numberedFileName(name, n, m_nameBytes));
        const FileResult<bool> taken = isTaken(target);
        if (!taken)
            return Failure{taken.error()};
        if (taken.value())
            continue;
        const FileResult<Created> created = create(target + PartSuffix);
        if (!created)
            return Failure{created.error()};
        if (created.value() == Created::Taken)
            continue; // another download's part: that name is on its way
        m_target = target;
        m_number = n;
        return {};
    }
    return Failure{FileError{FileError::Kind::NoFreeName, folder, name, {}}};
}

FileResult<> PartFile::reserveReplacing(const QString& target)
{
    m_replacing = true;
    m_target = target;
    const QFileInfo info(target);
    const QDir folder = info.dir();
    const qsizetype longest = longestName(info.path());
    auto partName
        = [&](const QString& tail) { return folder.filePath(fittedFileName(info.fileName(), tail, longest)); };
    FileResult<Created> created = create(partName(PartSuffix));
    for (int i = 0; created && created.value() == Created::Taken && i < OtherPartNames; ++i) {
        const QString unique = QString::number(QRandomGenerator::global()->generate(), 36);
        created = create(partName(u'.' + unique + PartSuffix));
    }
    if (!created)
        return Failure{created.error()};
    if (created.value() == Created::Taken)
        return Failure{FileError{FileError::Kind::PartNamesTaken, partName(PartSuffix), {}, {}}};
    return {};
}

bool PartFile::isIntact() const
{
    if (m_fd < 0)
        return false;
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (::fstat(m_fd, &held) != 0 || ::lstat(encoded(m_path).constData(), &named) != 0)
        return false;
    return held.st_nlink > 0 && S_ISREG(named.st_mode) && named.st_dev == m_device && named.st_ino == m_inode;
}

qint64 PartFile::size() const
{
    struct stat info
    {
    };
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : 0;
}

FileResult<> PartFile::truncate()
{
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        return failed(FileError::Kind::CannotEmptyPart, m_path, error);
    }
    return {};
}

FileResult<> PartFile::seekToEnd()
{
    if (::lseek(m_fd, 0, SEEK_END) < 0) {
        const int error = errno;
        return failed(FileError::Kind::CannotAppendPart, m_path, error);
    }
    return {};
}

FileResult<> PartFile::write(QByteArrayView data)
{
    return writeAt(-1, data);
}

FileResult<> PartFile::writeAt(qint64 offset, QByteArrayView data)
{
    const char* from = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = offset < 0 ? ::write(m_fd, from, std::size_t(left))
                                           : ::pwrite(m_fd, from, std::size_t(left), off_t(offset));
        if (written < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            return failed(FileError::Kind::CannotWrite, {}, error);
        }
        from += written;
        left -= written;
        if (offset >= 0)
            offset += written;
    }
    return {};
}

FileResult<> PartFile::cutTo(qint64 size)
{
    if (::ftruncate(m_fd, off_t(size)) != 0 || ::lseek(m_fd, off_t(size), SEEK_SET) < 0) {
        const int error = errno;
        return failed(FileError::Kind::CannotEmptyPart, m_path, error);
    }
    return {};
}

FileResult<> PartFile::recordOrigin(const QString& address)
{
    return pellucor::recordOrigin(m_fd, address);
}

FileResult<> PartFile::publish()
{
    if (!isIntact())
        return Failure{FileError{FileError::Kind::PartReplaced, m_path, {}, {}}};
    if (m_replacing) {
        // rename() puts the file in the place of whatever is at the target, a
        // link included, in one step; it never writes through a link.
        if (std::rename(encoded(m_path).constData(), encoded(m_target).constData()) != 0) {
            const int error = errno;
            return failed(FileError::Kind::CannotSaveAs, m_target, error);
        }
        close();
        return {};
    }
    FileResult<> published = publishNumbered();
    if (published)
        close();
    return published;
}

// The reserved name first; when something took it meanwhile, the next free one.
FileResult<> PartFile::publishNumbered()
{
    const QByteArray from = encoded(m_path);
    const QDir dir(m_folder);
    for (int n = m_number; n <= MaxNumberedNames; ++n) {
        const QString target = dir.filePath(numberedFileName(m_name, n, m_nameBytes));
        if (n != m_number) {
            const FileResult<bool> taken = isTaken(target);
            const FileResult<bool> partTaken = isTaken(target + PartSuffix);
            if (!taken || !partTaken || taken.value() || partTaken.value())
                continue;
        }
        const QByteArray to = encoded(target);
        int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        int error = result == 0 ? 0 : errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system without a no-replace rename: a new link never replaces either.
            result = ::link(from.constData(), to.constData());
            error = result == 0 ? 0 : errno;
            if (result == 0)
                ::unlink(from.constData());
        }
        if (result == 0) {
            m_target = target;
            return {};
        }
        if (error != EEXIST)
            return failed(FileError::Kind::CannotSaveAs, target, error);
    }
    return Failure{FileError{FileError::Kind::NoFreeName, m_folder, m_name, {}}};
}

void PartFile::remove()
{
    if (isIntact())
        ::unlink(encoded(m_path).constData());
    close();
}

void PartFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace pellucor
