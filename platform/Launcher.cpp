#include "Launcher.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

bool DesktopLauncher::launch(const QString& address, QString* why)
{
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty()) {
        if (why)
            *why = u"找不到 xdg-open (请安装 xdg-utils)"_s;
        return false;
    }
    if (!QProcess::startDetached(opener, {address})) {
        if (why)
            *why = u"无法启动 "_s + opener;
        return false;
    }
    return true;
}

} // namespace pellucor
