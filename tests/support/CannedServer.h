#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A loopback HTTP server that answers each path with canned bytes, after an
// optional delay, or not at all. Runs on the test's own event loop, so a client
// that waits in a nested loop is served while it waits.
class CannedServer : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QByteArray raw; // the whole response, head and body
        int delayMs = 0;
        bool silent = false; // accept the request, never answer
        bool holdOpen = false; // send `raw`, then keep the connection open without a word more
    };

    explicit CannedServer(QObject* parent = nullptr);

    void on(const QByteArray& path, const Answer& answer) { m_answers.insert(path, answer); }
    QString url(const QByteArray& path) const;
    quint16 port() const { return m_server.serverPort(); }

    // The request head of the last request received.
    QByteArray lastRequest() const { return m_lastRequest; }

    static QByteArray response(int status, const QByteArray& body,
                               const QByteArray& contentType = "text/html; charset=utf-8");

private:
    void serve(class QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QByteArray m_lastRequest;
};
