#include "cli/PageFile.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

FetchResult readPageFile(const QString& path)
{
    auto failed = [](FetchFailure why, const QString& error) { return FetchResult{false, {}, error, 0, why}; };
    // Only an ordinary file, and no more of it than a fetch takes: a pipe can
    // block for good and a device can be endless.
    const QFileInfo info(path);
    if (!info.exists())
        return failed(FetchFailure::Unreadable, u"no such file: "_s + path);
    if (!info.isFile())
        return failed(FetchFailure::Unreadable, u"not a regular file: "_s + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(FetchFailure::Unreadable, file.errorString());
    const qint64 cap = FetchLimits().maxBytes;
    const QByteArray bytes = file.read(cap + 1);
    if (file.error() != QFileDevice::NoError)
        return failed(FetchFailure::Unreadable, file.errorString());
    if (bytes.size() > cap)
        return failed(FetchFailure::TooLarge, u"the page file is larger than %1 MiB"_s.arg(cap / (1024 * 1024)));
    return {true, QString::fromUtf8(bytes), {}, 0};
}

} // namespace pellucor
