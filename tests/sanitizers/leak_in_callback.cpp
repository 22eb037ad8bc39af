// Loses memory on purpose inside the event loop, where the program's own
// handlers run: in a timer's slot or in a transfer's finished handler.
// The sanitizer build's leak check must report it by the function's name; a
// suppression that matches every stack through the event loop's libraries
// would hide it, and with it every real leak of a handler.
//
// Usage: leak_in_callback timer|network

#include "net/Transport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::size_t LostBytes = 4093;

// The only pointer to the block dies with the frame.
[[gnu::noinline]] void loseBlock(char fill)
{
    char* block = new char[LostBytes];
    std::memset(block, fill, LostBytes);
}

[[gnu::noinline]] void leakFromTimerSlot()
{
    loseBlock('t');
}

[[gnu::noinline]] void leakFromTransferHandler()
{
    loseBlock('n');
}

// Leaves the event loop a few turns later, so that the frames that held the
// pointer are overwritten before the check at exit scans the stack.
void quitSoon()
{
    QTimer::singleShot(20, qApp, [] { QCoreApplication::quit(); });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    std::printf("event dispatcher: %s\n", QAbstractEventDispatcher::instance()->metaObject()->className());

    QTcpServer server;
    pellucor::Transport transport;
    std::unique_ptr<pellucor::Transfer> transfer;
    if (mode == u"timer"_s) {
        QTimer::singleShot(10, &app, [] {
            leakFromTimerSlot();
            quitSoon();
        });
    } else if (mode == u"network"_s) {
        if (!server.listen(QHostAddress::LocalHost))
            return 2;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
        pellucor::TransferRequest request;
        request.url = QUrl(u"http://127.0.0.1:%1/"_s.arg(server.serverPort()));
        transfer = transport.start(request);
        QObject::connect(transfer.get(), &pellucor::Transfer::finished, &app, [] {
            leakFromTransferHandler();
            quitSoon();
        });
    } else {
        std::fputs("usage: leak_in_callback timer|network\n", stderr);
        return 64;
    }
    return QCoreApplication::exec();
}
