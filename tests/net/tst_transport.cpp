// The transport as the program uses it: one connection for a page and its
// pictures, the proxy the environment names, and what becomes of its
// transfers when curl fails or the transport goes first.

#include "config/Settings.h"
#include "extract/PageAddress.h"
#include "extract/PageExtractor.h"
#include "net/GetBody.h"
#include "net/Transport.h"
#include "pictures/Pictures.h"
#include "support/CannedServer.h"

#include "FailingCurl.h"

#include "site/SiteServer.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(CurlCall)
Q_DECLARE_METATYPE(pellucor::FetchError::Kind)

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

Result<QImage> anyPicture(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

// Sets an environment variable for the scope, and puts back what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Transfers started together, and how many of them said they finished.
struct Started
{
    std::vector<std::unique_ptr<Transfer>> transfers;
    int finished = 0;

    void start(Transport& transport, const QString& address, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            TransferRequest request;
            request.url = QUrl(address);
            transfers.push_back(transport.start(request));
            QObject::connect(transfers.back().get(), &Transfer::finished, [this] { ++finished; });
        }
    }
    bool allHaveBodyBytes() const
    {
        return std::all_of(
            transfers.begin(), transfers.end(), [](const auto& transfer) { return transfer->bytesReceived() > 0; });
    }
};

// A body that takes seconds to come whole, so that what happens on its way finds it there.
CannedServer::Answer slowAnswer()
{
    CannedServer::Answer answer{CannedServer::response(200, QByteArray(200, 'b'))};
    answer.trickleBytes = 5;
    answer.trickleMs = 100;
    return answer;
}

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT
private slots:
    void pageAndPicturesShareAConnection();
    void proxyFromTheEnvironment_data();
    void proxyFromTheEnvironment();
    void aFailingCurlCallFailsTheRunningTransfers_data();
    void aFailingCurlCallFailsTheRunningTransfers();
    void transfersOutliveTheirTransport();
};

// The site keeps its connections open, as real servers do: the page, its
// poster and its avatar come over the one connection the page opened.
void TestTransport::pageAndPicturesShareAConnection()
{
    SiteOptions options{u"V1.0"_s, u"127.0.0.1"_s, 0};
    options.keepAlive = true;
    SiteServer site(options);
    QString error;
    QVERIFY2(site.start(&error), qPrintable(error));
    QTemporaryDir folder;
    Transport transport;
    PageExtractor extractor(transport, photoPagePrefix(u"127.0.0.1:"_s + QString::number(site.port())));
    Pictures pictures(transport, folder.path(), folder.filePath(u"data"_s), &anyPicture, {});

    const ExtractionOutcome outcome = extractor.extract(site.url(u"/i/photo/1"_s));
    QVERIFY(outcome.wasCut());
    QVERIFY(!pictures.LoadPicture(outcome.fields.poster, QSize(377, 397)).isNull());
    QVERIFY(!pictures.DownloadAvatar(outcome.fields.avatar).isEmpty());
    QVERIFY(QFile::exists(folder.filePath(u"face"_s)));
    QCOMPARE(transport.connectionsOpened(), 1);
}

void TestTransport::proxyFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<bool>("viaProxy");
    QTest::newRow("http_proxy") << QByteArray() << true;
    QTest::newRow("host in no_proxy") << QByteArray("pellucor.invalid") << false;
}

void TestTransport::proxyFromTheEnvironment()
{
    QFETCH(QByteArray, noProxy);
    QFETCH(bool, viaProxy);
    CannedServer proxy;
    // A proxy is asked for the whole address.
    proxy.on("http://pellucor.invalid/page", {CannedServer::response(200, "from the proxy")});
    const ScopedEnvironment http("http_proxy", proxy.url("").toLatin1());
    const ScopedEnvironment bypass("no_proxy", noProxy);
    Transport transport;
    FetchLimits limits;
    limits.inactivity = std::chrono::seconds(5);

    const Result<FetchedPage, FetchError> result = GetBody(transport, u"http://pellucor.invalid/page"_s, limits);
    QCOMPARE(result.has_value(), viaProxy);
    QCOMPARE(result ? result->text : QString(), viaProxy ? u"from the proxy"_s : QString());
    QCOMPARE(proxy.requestCount("http://pellucor.invalid/page"), viaProxy ? 1 : 0);
}

void TestTransport::aFailingCurlCallFailsTheRunningTransfers_data()
{
    QTest::addColumn<CurlCall>("call");
    QTest::addColumn<bool>("midway"); // it fails once both bodies have begun
    QTest::addColumn<FetchError::Kind>("kind");
    using Kind = FetchError::Kind;
    QTest::newRow("no multi handle") << CurlCall::MultiInit << false << Kind::NoConnection;
    QTest::newRow("a socket curl does not keep") << CurlCall::Assign << false << Kind::NoConnection;
    QTest::newRow("driving curl fails before the answer") << CurlCall::SocketAction << false << Kind::NoConnection;
    QTest::newRow("driving curl fails in the body") << CurlCall::SocketAction << true << Kind::Incomplete;
}

// A call on the multi handle that fails may leave what runs in it waiting
// for ever, or going on to look whole: every running transfer fails, and
// says so. The transport takes the next transfer as before, unless it never
// had a multi handle: then each fails at once.
void TestTransport::aFailingCurlCallFailsTheRunningTransfers()
{
    QFETCH(CurlCall, call);
    QFETCH(bool, midway);
    QFETCH(FetchError::Kind, kind);
    CannedServer server;
    server.on("/slow", slowAnswer());
    server.on("/page", {CannedServer::response(200, "whole")});
    const bool atStart = call == CurlCall::MultiInit;
    if (atStart)
        failNextCall(call);
    Transport transport;
    if (!atStart && !midway)
        failNextCall(call);
    Started started;
    started.start(transport, server.url("/slow"), 2);
    if (midway) {
        QTRY_VERIFY_WITH_TIMEOUT(started.allHaveBodyBytes(), 20'000);
        failNextCall(call);
    }

    QTRY_COMPARE_WITH_TIMEOUT(started.finished, 2, 20'000);
    for (const auto& transfer : started.transfers) {
        QVERIFY(transfer->failed());
        QCOMPARE(transfer->error().kind, kind);
    }
    Started later;
    later.start(transport, server.url("/page"));
    QTRY_COMPARE_WITH_TIMEOUT(later.finished, 1, 20'000);
    QCOMPARE(later.transfers[0]->failed(), atStart);
    QCOMPARE(later.transfers[0]->takeBody(), atStart ? QByteArray() : QByteArray("whole"));
}

// A transfer deleted after its transport is let go of once, by the transport:
// one still running has failed, silently; one that had come whole stays so.
void TestTransport::transfersOutliveTheirTransport()
{
    CannedServer server;
    server.on("/slow", slowAnswer());
    server.on("/page", {CannedServer::response(200, "whole")});
    auto transport = std::make_unique<Transport>();
    Started whole;
    whole.start(*transport, server.url("/page"));
    QTRY_COMPARE_WITH_TIMEOUT(whole.finished, 1, 20'000);
    Started running;
    running.start(*transport, server.url("/slow"));
    QTRY_VERIFY_WITH_TIMEOUT(running.allHaveBodyBytes(), 20'000);

    transport.reset();
    QVERIFY(!whole.transfers[0]->failed());
    QCOMPARE(whole.transfers[0]->takeBody(), QByteArray("whole"));
    QVERIFY(running.transfers[0]->isFinished());
    QVERIFY(running.transfers[0]->failed());
    QCOMPARE(running.transfers[0]->error().kind, FetchError::Kind::NoConnection);
    QCoreApplication::processEvents(); // nothing is told once the transport is gone
    QCOMPARE(running.finished, 0);
}

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
