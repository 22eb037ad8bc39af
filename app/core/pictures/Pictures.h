#pragma once

#include "net/HttpFetch.h"
#include "result/Result.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace pellucor {

class Transport;

// Why a picture from a page did not come, or was not kept. Nothing of it is
// shown to the user: a picture that does not come leaves its place as it was.
struct PictureError
{
    enum class Kind {
        NotFetched, // no whole answer
        NotServed, // an answer, but not a success
        NotShowable, // bytes the control that shows them would refuse
        NotSaved, // the avatar file could not be written
    };

    Kind kind = Kind::NotFetched;
    QString detail; // in English or the system's words, for logs
};

// Decodes a picture file's bytes as whatever will show the file does, or says
// why it will not show them.
using PictureDecoder = Result<QImage> (*)(const QByteArray& bytes);

// The window's pictures from a page: the poster, loaded for showing, and the
// author's avatar, kept in the avatar file "face". Addresses come from a page,
// and a page must not make the program read this machine's files or hand an
// address to another kind of handler: anything but http and https is a failed
// step. The waits let the user act, as the page's does: what the user does
// meanwhile acts on the page as it stands.
class Pictures
{
public:
    // `decodeAvatar` is how the avatar's control decodes a file: only what it
    // will show replaces the avatar file.
    Pictures(Transport& transport,
             QString programFolder,
             QString dataFolder,
             PictureDecoder decodeAvatar,
             FetchLimits limits);

    // The picture at `strFileName`, decoded at no more than `shownSize`; a null
    // image when there is none: no web address, no answer, an error page, or
    // bytes that are no picture.
    QImage LoadPicture(const QString& strFileName, QSize shownSize) const;

    // Downloads the avatar into the avatar file, which only a complete picture
    // replaces, and answers the file's path for the control to show; empty when
    // the address is no web address and the control is to stay as it is.
    QString DownloadAvatar(const QString& address) const;

    // "face" beside the program, or in the user's data folder when the
    // program's folder is not writable (an installed program).
    QString avatarFilePath() const;

private:
    Result<void, PictureError> saveAvatar(const QString& address, const QString& path) const;

    Transport& m_transport;
    QString m_programFolder;
    QString m_dataFolder;
    PictureDecoder m_decodeAvatar;
    FetchLimits m_limits;
};

} // namespace pellucor
