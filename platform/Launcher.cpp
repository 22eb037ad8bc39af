#include "Launcher.h"

#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

void DesktopLauncher::launch(const QString& address)
{
    QProcess::startDetached(u"xdg-open"_s, {address});
}

} // namespace pellucor
