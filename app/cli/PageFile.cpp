#include "cli/PageFile.h"

#include "net/FetchError.h"
#include "net/HttpFetch.h"
#include "words/Words.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

Result<QString, UnreadPage> readPageFile(const QString& path)
{
    auto unreadable = [](const QString& error) { return Failure{UnreadPage{words::PageFileUnreadable, error}}; };
    // Only an ordinary file, and no more of it than a fetch takes: a pipe can
    // block for good and a device can be endless.
    const QFileInfo info(path);
    if (!info.exists())
        return unreadable(u"no such file: "_s + path);
    if (!info.isFile())
        return unreadable(u"not a regular file: "_s + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    const qint64 cap = FetchLimits().maxBytes;
    const QByteArray bytes = file.read(cap + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    if (bytes.size() > cap) {
        return Failure{UnreadPage{fetchFailureText(FetchError::Kind::TooLarge),
                                  u"the page file is larger than %1 MiB"_s.arg(cap / (1024 * 1024))}};
    }
    return QString::fromUtf8(bytes);
}

} // namespace pellucor
