#include "platform/RuntimeFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {

namespace {

// Whether `path` is, or has now been made, a folder of ours that no one else
// can enter. A link or someone else's folder under that name is not.
bool madePrivate(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat folder = {};
    if (::lstat(path.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid())
        return false;
    return (folder.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const passwd* user = ::getpwuid(::getuid());
    const QByteArray name = user ? QByteArray(user->pw_name) : QByteArray::number(::getuid());
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + name;
    if (!madePrivate(folder)) {
        folder += "-XXXXXX";
        if (!::mkdtemp(folder.data()))
            return; // Qt says what it makes of that
    }
    qputenv("XDG_RUNTIME_DIR", folder);
}

} // namespace pellucor
