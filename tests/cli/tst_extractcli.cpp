#include "config/Config.h"
#include "support/CannedServer.h"
#include "support/ExtractRun.h"
#include "support/SamplePage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QString prefix()
{
    return u"http://"_s + QStringLiteral(PELLUCOR_SITE_HOST) + u"/i/photo"_s;
}

} // namespace

class TestExtractCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void recordCarriesAcrossPages();
    void refusedAndFailedSources();
    void addressesFromStandardInput();
    void linkInSharedText_data();
    void linkInSharedText();
    void inputLinesThatAreNoAddress_data();
    void inputLinesThatAreNoAddress();
    void pageWithoutItsOwnVideoExitsThree();
    void usageErrors_data();
    void usageErrors();
    void sourcesAfterDoubleDash();

private:
    QString writePage(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

QString TestExtractCli::writePage(const QString& name, const QByteArray& bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

void TestExtractCli::recordCarriesAcrossPages()
{
    const QString first = writePage(
        u"first.html"_s,
        SamplePage{u"山城小李"_s, u"a long description here"_s, u"2013-06-01"_s, u"/a.jpg"_s, u"/p.jpg"_s, u"/v.mp4"_s}
            .bytes());
    const QString second = writePage(u"second.html"_s, "white-space:nowrap;\">2020-01-01<");
    const QString empty = writePage(u"empty.html"_s, "");

    const ExtractRun run = runExtract({u"--record"_s, u"--page"_s, first, u"--page"_s, second, u"--page"_s, empty});
    QCOMPARE(run.exitCode, 1); // the third page is empty: nothing was had
    QCOMPARE(run.lines.size(), 3);

    const QJsonObject a = run.lines[0];
    QCOMPARE(a[u"fetched"_s].toBool(), true);
    QCOMPARE(a[u"status_line"_s].toString(), u"视频提取完毕.."_s);
    QVERIFY(!a.contains(u"status"_s)); // no HTTP answer for a file
    QCOMPARE(a[u"author"_s].toString(), u"山城小李"_s);
    QCOMPARE(a[u"description"_s].toString(), u"a long description here"_s);
    QCOMPARE(a[u"video"_s].toString(), u"/v.mp4"_s);
    QCOMPARE(a[u"labels"_s].toArray(), (QJsonArray{u"山城小李"_s, u"a long des.."_s, u"2013-06-01"_s}));
    QCOMPARE(a[u"record"_s].toArray().size(), 13);

    const QJsonObject b = run.lines[1];
    QCOMPARE(b[u"date"_s].toString(), u"2020-01-01"_s);
    QCOMPARE(b[u"video"_s].toString(), u"/v.mp4"_s);
    QCOMPARE(b[u"avatar"_s].toString(), u"/a.jpg"_s);

    // An empty page is nothing had, as a failed fetch is: the record stays
    // as the second page left it, its text included.
    const QJsonObject c = run.lines[2];
    QCOMPARE(c[u"fetched"_s].toBool(), false);
    QCOMPARE(c[u"status_line"_s].toString(), u"视频提取失败: 页面是空的"_s);
    QVERIFY(!c[u"error"_s].toString().isEmpty());
    QCOMPARE(c[u"record"_s], b[u"record"_s]);
    QCOMPARE(c[u"labels"_s], b[u"labels"_s]);
}

void TestExtractCli::refusedAndFailedSources()
{
    ExtractRun run = runExtract({u"https://example.com/x"_s});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.lines.value(0)[u"refused"_s].toString(), u"请在网之前加入http://"_s);

    // Accepted by the address rule, but not an address the fetch takes. Before
    // any page, the labels show their captions.
    run = runExtract({u"https://example.com/x"_s, u"x file:///x#"_s + prefix() + u"/1"_s});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject failed = run.lines.value(1);
    QCOMPARE(failed[u"fetched"_s].toBool(), false);
    QVERIFY(!failed[u"error"_s].toString().isEmpty());
    QCOMPARE(failed[u"status_line"_s].toString(), u"视频提取失败: 地址无效"_s);
    QCOMPARE(failed[u"own_video"_s], QJsonValue(false));
    QVERIFY(!run.lines.value(0).contains(u"own_video"_s)); // refused: nothing to say
    QCOMPARE(failed[u"labels"_s].toArray(), (QJsonArray{u"用户名"_s, u"描述"_s, u"日期"_s}));

    run = runExtract({u"--page"_s, m_dir.filePath(u"missing"_s)});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines.value(0)[u"fetched"_s].toBool(), false);
    QCOMPARE(run.lines.value(0)[u"status_line"_s].toString(), u"视频提取失败: 无法读取文件"_s);
}

void TestExtractCli::addressesFromStandardInput()
{
    CannedServer server;
    server.on("/ok", {CannedServer::response(200, "white-space:nowrap;\">2020-01-01<")});
    server.on("/gone", {CannedServer::response(404, "<html>这个作品不存在</html>")});
    auto at = [&](const QByteArray& path) { return server.url(path) + u"?from="_s + prefix() + u"/1"_s; };

    QProcess process;
    endsWithThisTest(process);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE), {u"-"_s});
    // Blank lines and comments are skipped; a line may end in CR LF; the last needs no break.
    process.write("# pages\n\n" + at("/ok").toUtf8() + "\r\n   \n  # " + at("/ok").toUtf8() + "\n"
                  + at("/gone").toUtf8());
    process.closeWriteChannel();
    QVERIFY(finished.wait(60'000)); // the server answers on this test's event loop
    QList<QJsonObject> lines;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0][u"source"_s].toString(), at("/ok"));
    QCOMPARE(lines[0][u"status"_s].toInt(), 200);
    QCOMPARE(lines[0][u"date"_s].toString(), u"2020-01-01"_s);
    // A page sent with an error status is cut like any page, and says so.
    QCOMPARE(lines[1][u"source"_s].toString(), at("/gone"));
    QCOMPARE(lines[1][u"status"_s].toInt(), 404);
    QCOMPARE(lines[1][u"fetched"_s].toBool(), true);
    QCOMPARE(lines[1][u"status_line"_s].toString(), u"视频提取失败: 服务器返回 404"_s);
    QCOMPARE(process.exitCode(), 3); // neither page names a video
}

void TestExtractCli::linkInSharedText_data()
{
    QTest::addColumn<QString>("text"); // LINK and OTHER: two page addresses
    QTest::addColumn<QString>("date"); // of the page fetched

    QTest::newRow("text before") << u"老王的作品 LINK"_s << u"2020-01-01"_s;
    QTest::newRow("text after") << u"LINK 快来看"_s << u"2020-01-01"_s;
    QTest::newRow("text around") << u"老王的作品 LINK 快来看"_s << u"2020-01-01"_s;
    QTest::newRow("two links") << u"看 OTHER 和 LINK"_s << u"2021-02-02"_s;
    QTest::newRow("full-width spaces") << u"作品\u3000LINK\u3000快来看"_s << u"2020-01-01"_s;
    QTest::newRow("Chinese punctuation right after") << u"作品：LINK，复制打开"_s << u"2020-01-01"_s;
}

// What a share button copies, passed as one argument and as a line of
// standard input: the link inside it is fetched; the line names the text.
void TestExtractCli::linkInSharedText()
{
    QFETCH(QString, text);
    QFETCH(QString, date);
    CannedServer server;
    server.on("/ok", {CannedServer::response(200, "white-space:nowrap;\">2020-01-01<")});
    server.on("/other", {CannedServer::response(200, "white-space:nowrap;\">2021-02-02<")});
    text.replace(u"LINK"_s, server.url("/ok") + u"?from="_s + prefix() + u"/1"_s)
        .replace(u"OTHER"_s, server.url("/other") + u"?from="_s + prefix() + u"/2"_s);

    QProcess process;
    endsWithThisTest(process);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE), {text, u"-"_s});
    process.write(text.toUtf8() + "\n");
    process.closeWriteChannel();
    QVERIFY(finished.wait(60'000)); // the server answers on this test's event loop
    const ExtractRun run = ExtractRun::of(process);
    QCOMPARE(run.lines.size(), 2);
    for (const QJsonObject& line : run.lines) {
        QCOMPARE(line[u"source"_s].toString(), text);
        QCOMPARE(line[u"status"_s].toInt(), 200);
        QCOMPARE(line[u"date"_s].toString(), date);
    }
}

// The record still carries the earlier video, as the window's does; the run
// says that this page gave none.
void TestExtractCli::pageWithoutItsOwnVideoExitsThree()
{
    const QString full = writePage(u"full.html"_s, "<video poster=\"/p.jpg\" src=\"/v.mp4\"></video>");
    const QString none = writePage(u"none.html"_s, "white-space:nowrap;\">2020-01-01<");

    ExtractRun run = runExtract({u"--record"_s, u"--page"_s, full, u"--page"_s, none});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.lines.size(), 2);
    QCOMPARE(run.lines[0][u"status_line"_s].toString(), u"视频提取完毕.."_s);
    QCOMPARE(run.lines[1][u"status_line"_s].toString(), u"视频提取失败: 页面中没有视频"_s);
    QCOMPARE(run.lines[1][u"video"_s].toString(), u"/v.mp4"_s);
    QCOMPARE(run.lines[1][u"record"_s].toArray().at(12).toString(), u"/v.mp4"_s);
    // Which of the two "video" fields is the page's own.
    QCOMPARE(run.lines[0][u"own_video"_s], QJsonValue(true));
    QCOMPARE(run.lines[1][u"own_video"_s], QJsonValue(false));
    // The keys keep the order of their names.
    const QByteArray& raw = run.rawLines[1];
    QVERIFY2(raw.indexOf("\"labels\"") < raw.indexOf("\"own_video\":false,\"poster\""), raw.constData());

    // A page without a video ranks below a refused address and a failed fetch.
    run = runExtract({u"--page"_s, none, u"https://example.com/x"_s});
    QCOMPARE(run.exitCode, 2);
    run = runExtract({u"--page"_s, none, u"--page"_s, m_dir.filePath(u"missing"_s)});
    QCOMPARE(run.exitCode, 1);
}

void TestExtractCli::inputLinesThatAreNoAddress_data()
{
    QTest::addColumn<QByteArray>("before"); // what comes before the good address's line
    QTest::addColumn<QByteArray>("after"); // and after it
    QTest::addColumn<QByteArray>("said"); // on stderr

    QTest::newRow("a NUL byte ending a line") << "ADDR\0\n"_ba << QByteArray() << "line 1 holds a NUL byte"_ba;
    QTest::newRow("a NUL byte starting a line") << "\0ADDR\n"_ba << QByteArray() << "line 1 holds a NUL byte"_ba;
    QTest::newRow("a NUL byte after the address") << "\n"_ba
                                                  << "ADDR\0x"_ba
                                                  << "line 3 holds a NUL byte"_ba;
    // Whole before the streaming check sees the buffer pass the cap: only
    // the line's own length says it is too long.
    QTest::newRow("a line one byte over the cap") << "http://" + QByteArray(65537 - 7, 'a') + "\n"
                                                  << QByteArray() << "line 1 is longer than 65536 bytes"_ba;
    QTest::newRow("a line of a megabyte") << "http://" + QByteArray(1 << 20, 'a') + "\n"
                                          << QByteArray() << "line 1 is longer than 65536 bytes"_ba;
    QTest::newRow("a line without end") << QByteArray() << "\n" + QByteArray(8 << 20, 'a')
                                        << "line 3 is longer than 65536 bytes"_ba;
}

// Only the line is lost: it is reported and skipped, the next is read, and the
// run ends as one with a refused address does.
void TestExtractCli::inputLinesThatAreNoAddress()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, said);
    CannedServer server;
    server.on("/ok", {CannedServer::response(200, "white-space:nowrap;\">2020-01-01<")});
    const QByteArray address = (server.url("/ok") + u"?from="_s + prefix() + u"/1"_s).toUtf8();

    QProcess process;
    endsWithThisTest(process);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE), {u"-"_s});
    process.write(QByteArray(before).replace("ADDR", address) + address + "\n"
                  + QByteArray(after).replace("ADDR", address));
    process.closeWriteChannel();
    QVERIFY(finished.wait(60'000));
    const QByteArray err = process.readAllStandardError();
    QList<QJsonObject> lines;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    QVERIFY2(lines.size() == 1, QJsonDocument(lines.value(1)).toJson().left(300).constData());
    QCOMPARE(lines[0][u"source"_s].toString(), QString::fromUtf8(address));
    QCOMPARE(lines[0][u"date"_s].toString(), u"2020-01-01"_s);
    QVERIFY2(err.contains(said), err.left(1000).constData());
    QVERIFY2(err.size() < 1000, "the line itself is not echoed");
    QCOMPARE(process.exitCode(), 2);
}

void TestExtractCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("said"); // after "pellucor-extract: "
    const QString page = prefix() + u"/1"_s;
    QTest::newRow("nothing") << QStringList() << "no source given"_ba;
    QTest::newRow("page without file") << QStringList{u"--page"_s} << "--page needs a file"_ba;
    QTest::newRow("unknown long option") << QStringList{u"--frobnicate"_s, page} << "unknown option '--frobnicate'"_ba;
    QTest::newRow("unknown short option") << QStringList{page, u"-x"_s} << "unknown option '-x'"_ba;
    QTest::newRow("unknown short option among known ones") << QStringList{u"-qxn"_s, page} << "unknown option '-x'"_ba;
    QTest::newRow("-o without -d") << QStringList{u"-o"_s, u"x"_s, page}
                                   << "--output and --no-overwrite go with --download"_ba;
    QTest::newRow("-d without folder") << QStringList{page, u"-d"_s} << "--download needs a folder"_ba;
    QTest::newRow("-p without file") << QStringList{u"-p"_s} << "--page needs a file"_ba;
    QTest::newRow("unknown option with a value") << QStringList{u"--bogus=1"_s, page} << "unknown option '--bogus'"_ba;
    QTest::newRow("value to a flag") << QStringList{u"--quiet=yes"_s, page} << "option '--quiet' takes no value"_ba;
    QTest::newRow("unknown field") << QStringList{u"--download"_s, u"d"_s, u"--output"_s, u"{title}.{ext}"_s, page}
                                   << "unknown field '{title}' in --output"_ba;
    QTest::newRow("folder in the template") << QStringList{u"--download=d"_s, u"--output=a/{id}"_s, page}
                                            << "--output names a file inside the --download folder"_ba;
    QTest::newRow("template without download")
        << QStringList{u"--output"_s, u"{id}.{ext}"_s, page} << "--output and --no-overwrite go with --download"_ba;
    QTest::newRow("no-overwrite without download")
        << QStringList{u"--no-overwrite"_s, page} << "--output and --no-overwrite go with --download"_ba;
    const QByteArray badRate = "--limit-rate needs a rate such as 500K or 2M";
    for (const QString& rate : {u""_s, u"0"_s, u"-5K"_s, u"2X"_s, u"1e6"_s, u"K"_s, u"1.2.3M"_s, u" 5K"_s})
        QTest::addRow("limit rate \"%s\"", qPrintable(rate))
            << QStringList{u"--download=d"_s, u"--limit-rate"_s, rate, page} << badRate;
    QTest::newRow("limit rate without its value") << QStringList{u"--download=d"_s, u"--limit-rate"_s} << badRate;
    QTest::newRow("limit rate without download")
        << QStringList{u"--limit-rate=2M"_s, page} << "--limit-rate and --continue go with --download"_ba;
    QTest::newRow("continue without download")
        << QStringList{u"--continue"_s, page} << "--limit-rate and --continue go with --download"_ba;
}

// Told on stderr, by name, before anything is fetched.
void TestExtractCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, said);
    const ExtractRun run = runExtract(args);
    QCOMPARE(run.exitCode, 64);
    QVERIFY2(run.err.startsWith("pellucor-extract: " + said), run.err.constData());
    QVERIFY(run.err.contains("usage:"));
    QVERIFY(run.lines.isEmpty());
}

// After "--" a word beginning with "-" is a source: here an address the rule refuses.
void TestExtractCli::sourcesAfterDoubleDash()
{
    const ExtractRun run = runExtract({u"--"_s, u"-q"_s, u"--record"_s});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.lines.size(), 2);
    QCOMPARE(run.lines[0][u"source"_s].toString(), u"-q"_s);
    QCOMPARE(run.lines[1][u"source"_s].toString(), u"--record"_s);
    QCOMPARE(run.lines[1][u"refused"_s].toString(), u"请在网之前加入http://"_s);
}

QTEST_GUILESS_MAIN(TestExtractCli)
#include "tst_extractcli.moc"
