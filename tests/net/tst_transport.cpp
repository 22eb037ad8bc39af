// The transport as the program uses it: one connection for a page and its
// pictures, and the proxy the environment names.

#include "config/Settings.h"
#include "extract/PageAddress.h"
#include "extract/PageExtractor.h"
#include "net/GetBody.h"
#include "net/Transport.h"
#include "pictures/Pictures.h"
#include "support/CannedServer.h"

#include "site/SiteServer.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT
private slots:
    void pageAndPicturesShareAConnection();
    void proxyFromTheEnvironment_data();
    void proxyFromTheEnvironment();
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

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
