#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole content of a file, or nothing when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A video response head that announces `length` body bytes, however many follow.
inline QByteArray videoHead(const QByteArray& statusLine, qint64 length, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: video/mp4\r\nContent-Length: " + QByteArray::number(length)
        + "\r\n" + extra + "Connection: close\r\n\r\n";
}
