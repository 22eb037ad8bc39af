// 提取 without a window: what the command tells the window, in order, for a
// refused address, a page and a failed fetch.

#include "config/Settings.h"
#include "extract/ExtractCommand.h"
#include "extract/PageAddress.h"
#include "net/Transport.h"
#include "support/CannedServer.h"
#include "support/FaultSupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

// Runs ExtractCommand against a canned server and records each signal it emits as one line of
// text.
class TestExtractCommand : public QObject
{
    Q_OBJECT
private slots:
    void tellsTheWindowInOrder_data();
    void tellsTheWindowInOrder();
};

void TestExtractCommand::tellsTheWindowInOrder_data()
{
    QTest::addColumn<QString>("path"); // empty: an address the rule refuses
    // The exact lines the command should send, in order; QCOMPARE checks the whole list, so any
    // extra, missing or reordered signal fails the row.
    QTest::addColumn<QStringList>("told");

    QTest::newRow("refused") << QString() << QStringList{u"status 您输入的地址有误,请检查!"_s};
    // On a page, extraction is switched off before it starts and back on before it ends, and the
    // final status comes after ended.
    const QStringList page{u"enabled 0"_s,
                           u"status 正在提取视频,请稍等..."_s,
                           u"started"_s,
                           u"cut 作者"_s,
                           u"enabled 1"_s,
                           u"ended"_s,
                           u"status 视频提取完毕.."_s};
    QTest::newRow("a page") << u"/page"_s << page;
    QTest::newRow("no answer") << u"/gone"_s
                               << QStringList{u"enabled 0"_s,
                                              u"status 正在提取视频,请稍等..."_s,
                                              u"started"_s,
                                              u"enabled 1"_s,
                                              u"ended"_s,
                                              u"status 视频提取失败: 无法连接服务器"_s};
}

void TestExtractCommand::tellsTheWindowInOrder()
{
    QFETCH(QString, path);
    QFETCH(QStringList, told);
    CannedServer server;
    // Only /page is served: status 200 with the sample page as UTF-8, its author being 作者, which
    // the cut line expects.
    server.on(
        "/page",
        {CannedServer::response(
            200,
            SamplePage{u"作者"_s, u"描述"_s, u"2013-06-01"_s, u"/a"_s, u"/p"_s, u"http://h/v.mp4"_s}.text().toUtf8())});
    const QString prefix = photoPagePrefix(u"pellucor.invalid"_s);
    // The refused row gets a plain address with no from parameter, "/gone" points at port 1 on
    // loopback so the fetch cannot connect, and "/page" goes to the canned server.
    const QString address = path == u"/gone"_s ? u"http://127.0.0.1:1/x?from="_s + prefix + u"/1"_s
        : path.isEmpty()                       ? u"http://example.com/"_s
                                               : server.url(path.toLatin1()) + u"?from="_s + prefix + u"/1"_s;

    Transport transport;
    PageExtractor extractor(transport, prefix);
    ExtractCommand command(extractor);
    QStringList heard;
    // Every handler appends to the same list, so it records both which signals fired and their
    // order.
    connect(&command, &ExtractCommand::statusChanged, this, [&](const QString& text) { heard << u"status "_s + text; });
    connect(&command, &ExtractCommand::extractEnabledChanged, this, [&](bool on) {
        heard << u"enabled %1"_s.arg(int(on));
    });
    connect(&command, &ExtractCommand::started, this, [&] { heard << u"started"_s; });
    connect(&command, &ExtractCommand::pageCut, this, [&](const ExtractionOutcome& outcome) {
        heard << u"cut "_s + outcome.fields.author;
    });
    connect(&command, &ExtractCommand::ended, this, [&] { heard << u"ended"_s; });

    // The comparison follows run with no waiting, so each row expects all its signals before run
    // returns.
    command.run(address);
    QCOMPARE(heard, told);
}

QTEST_GUILESS_MAIN(TestExtractCommand)
#include "tst_extractcommand.moc"
