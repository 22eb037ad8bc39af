/*
 * Keeps a download's provenance in extended attributes on the file itself: the address under the
 * shared origin attribute and, on a part file, a second attribute holding the total, ETag and
 * Last-Modified joined by newlines. Writers act on an open descriptor, so the attributes land on
 * the file actually held. recordedOrigin reads by path without following a link, and savedCopy
 * compares that reading against the numbered names a download would take.
 */
#include "files/FileOrigin.h"

#include "files/DownloadName.h"
#include "files/PartFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr char OriginAttribute[] = "user.xdg.origin.url";
// Longer than any address a page names; a value past it is no record of ours.
constexpr qsizetype LongestOrigin = 64 * 1024;
constexpr char PartAttribute[] = "user.pellucor.part";
constexpr std::size_t LongestPartRecord = 64 * 1024;

// Error is any lstat failure other than ENOENT; a dangling link counts as Something, since lstat
// looks at the link itself.
enum class Found { Nothing, Something, Error };

Found lookAt(const QString& path, struct stat& info)
{
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return Found::Something;
    return errno == ENOENT ? Found::Nothing : Found::Error;
}

Failure<FileError> notRecorded(int error)
{
    return Failure{FileError{FileError::Kind::CannotRecord, {}, {}, QString::fromLocal8Bit(std::strerror(error))}};
}

} // namespace

FileResult<> recordOrigin(int fd, const QString& address)
{
    const QByteArray value = address.toUtf8();
    if (::fsetxattr(fd, OriginAttribute, value.constData(), std::size_t(value.size()), 0) != 0)
        return notRecorded(errno);
    return {};
}

FileResult<> recordPart(int fd, const PartRecord& record)
{
    // Fields are split on newlines when read back, so a mark that holds a newline yields more than
    // three fields, and the record then reads as none.
    const QByteArray value = QByteArray::number(record.total) + '\n' + record.etag + '\n' + record.lastModified;
    if (::fsetxattr(fd, PartAttribute, value.constData(), std::size_t(value.size()), 0) != 0)
        return notRecorded(errno);
    // The address goes last, under the shared origin attribute; recordedPart treats a missing
    // origin as no record at all.
    return recordOrigin(fd, record.address);
}

PartRecord recordedPart(int fd)
{
    auto read = [fd](const char* attribute) {
        char value[LongestPartRecord];
        // A value longer than the buffer makes fgetxattr fail; a failure and an empty value both
        // read as an empty array.
        const ssize_t size = ::fgetxattr(fd, attribute, value, sizeof(value));
        return size > 0 ? QByteArray(value, size) : QByteArray();
    };
    const QList<QByteArray> fields = read(PartAttribute).split('\n');
    const QByteArray origin = read(OriginAttribute);
    bool ok = false;
    const qint64 total = fields.value(0).toLongLong(&ok);
    // Any malformed piece gives the default record, with an empty address and total -1;
    // "abc\netag\ndate", for example, fails the number parse.
    if (fields.size() != 3 || !ok || total < 0 || origin.isEmpty())
        return {};
    return {QString::fromUtf8(origin), fields[1], fields[2], total};
}

void forgetPart(int fd)
{
    ::fremovexattr(fd, PartAttribute);
}

QString recordedOrigin(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // This call asks only for the size. The value may change before the second call, so only the
    // bytes actually read are kept.
    const ssize_t size = ::lgetxattr(name.constData(), OriginAttribute, nullptr, 0);
    if (size <= 0 || size > LongestOrigin)
        return {};
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t read = ::lgetxattr(name.constData(), OriginAttribute, value.data(), std::size_t(value.size()));
    if (read < 0)
        return {};
    value.truncate(read);
    return QString::fromUtf8(value);
}

QString savedCopy(const QString& folder, const QString& name, const QString& address, const OriginReader& readOrigin)
{
    const QDir dir(folder);
    const qsizetype nameBytes = PartFile::longestTargetName(folder);
    for (int n = 0; n <= MaxNumberedNames; ++n) {
        const QString target = dir.filePath(numberedFileName(name, n, nameBytes));
        struct stat info
        {
        };
        const Found file = lookAt(target, info);
        if (file == Found::Something && readOrigin(target) == address)
            return target;
        // A name being downloaded to is not free either.
        const Found part = file == Found::Nothing ? lookAt(target + u".part"_s, info) : Found::Something;
        if (file == Found::Error || part != Found::Something)
            return {};
    }
    return {};
}

} // namespace pellucor
