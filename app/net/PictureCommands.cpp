// The window's picture services: the poster loader and the avatar download.

#include "Form1.h"

#include "net/PictureLoading.h"
#include "platform/AlphaImage.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

// The poster and avatar addresses come from a page, and a page must not make
// the program read this machine's files or hand an address to another kind of
// handler: anything but http and https is a failed step.
QImage Form1::LoadPicture(const QString& strFileName)
{
    if (!isWebAddress(QUrl(strFileName)))
        return {};
    const QSize shown = Image1->size() * Image1->devicePixelRatioF();
    return loadPictureFrom(*m_services.network, strFileName, shown, m_services.pictureLimits);
}

QString Form1::avatarFilePath() const
{
    // The avatar lives beside the program; an installed program's folder is not
    // writable, so it then lives in the user's data folder.
    const QFileInfo folder(m_services.programFolder);
    if (folder.isDir() && folder.isWritable())
        return m_services.programFolder + u"/face"_s;
    QDir().mkpath(m_services.dataFolder);
    return m_services.dataFolder + u"/face"_s;
}

void Form1::DownloadAvatar(const QString& address)
{
    if (!isWebAddress(QUrl(address)))
        return;
    const QString path = avatarFilePath();
    // Anything but a picture the avatar control will show whole keeps the
    // avatar there was, which is shown again. The control's own decoder decides.
    downloadPictureToFile(*m_services.network, address, path, &AlphaImage::decode, m_services.pictureLimits);
    aicAlphaImage8->loadFile(path);
}

} // namespace pellucor
