#pragma once

#include "files/FileError.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace pellucor {

// Where a saved file came from, kept with the file itself: the address it was
// downloaded from, as the extended attribute user.xdg.origin.url (the name
// freedesktop.org gives it, which curl --xattr and wget write too), so that
// another tool reads it, and a copy that keeps its attributes keeps it. What
// more is to be known of a file or its part file (the version marks and length
// of the answer it began with) is kept here too, beside it.

// Records `address` as the origin of the file open at `fd`. A file system
// without user attributes (FAT, exFAT, tmpfs before Linux 6.6, some FUSE file
// systems) refuses, and the file is then from nowhere known.
FileResult<> recordOrigin(int fd, const QString& address);

// The version of the file whose start a part file holds, kept on the part
// file for a later run to carry on: the marks and the length of the answer it
// began with, and the address.
struct PartRecord
{
    QString address;
    QByteArray etag;
    QByteArray lastModified;
    qint64 total = -1;
};
FileResult<> recordPart(int fd, const PartRecord& record);
// What recordPart() kept on the file open at `fd`; an address left empty when none.
PartRecord recordedPart(int fd);
void forgetPart(int fd);

// The address recorded on the regular file at `path`, a link not followed;
// empty when there is none, or it cannot be read.
QString recordedOrigin(const QString& path);

using OriginReader = std::function<QString(const QString& path)>;

// Which of `name`, "stem (1).ext", "stem (2).ext"... in `folder`, the names a
// download there takes, was saved from `address`: looked for up to the first
// name that is free, as a download would take it. Empty when none was: a file
// without a record (from elsewhere, or on a file system that keeps none) is
// never taken for the video, whatever its name.
QString savedCopy(const QString& folder,
                  const QString& name,
                  const QString& address,
                  const OriginReader& readOrigin = recordedOrigin);

} // namespace pellucor
