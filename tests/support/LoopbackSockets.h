#pragma once

// What the tests' loopback servers share: taking each connection, reading the
// head of the one request a connection answers, and ending a connection with
// a reset once the client has had what was written.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#include <sys/socket.h>

namespace loopback {

// Listens on a free loopback port; each connection lives as `owner`'s child,
// goes when it closes, and is handed to `serve` whenever it has bytes to read.
template <typename Serve> void serveEach(QTcpServer& server, QObject* owner, Serve serve)
{
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, owner, [&server, owner, serve] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(owner);
            QObject::connect(socket, &QTcpSocket::readyRead, owner, [socket, serve] { serve(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

// The request's head, once the whole of it has come; nothing before that,
// and nothing after it was taken once.
inline std::optional<QByteArray> takeRequestHead(QTcpSocket* socket)
{
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (headEnd < 0 || socket->property("answered").toBool())
        return std::nullopt;
    socket->setProperty("answered", true);
    return request.left(headEnd);
}

// Ends the connection with a reset (RST) rather than an orderly close, which a
// client without a length would take for the end of the body. A reset makes
// the receiver drop what it has not read yet: it comes a pause after every
// byte written has left.
inline void resetWhenFlushed(QTcpSocket* socket)
{
    constexpr int ReadPauseMs = 50;
    auto reset = [socket] {
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        socket->abort();
    };
    if (socket->bytesToWrite() == 0) {
        QTimer::singleShot(ReadPauseMs, socket, reset);
        return;
    }
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, reset] {
        if (socket->bytesToWrite() == 0)
            QTimer::singleShot(ReadPauseMs, socket, reset);
    });
}

} // namespace loopback
