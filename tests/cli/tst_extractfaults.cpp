// pellucor-extract against pages and servers that misbehave.

#include "config/Config.h"
#include "support/CannedServer.h"
#include "support/ExtractRun.h"
#include "support/FaultSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

// Lets an Answer be a QTest data column and be taken out with QFETCH.
Q_DECLARE_METATYPE(CannedServer::Answer)

namespace {

// Every text in a parsed line, however deep.
void collectTexts(const QJsonValue& value, QStringList& texts)
{
    // A value is only one of string, array or object. toArray and toObject give empty results for
    // any other kind, so each branch does work only for its own kind. Keys are gathered too, since
    // they are texts as well.
    if (value.isString())
        texts.append(value.toString());
    for (const QJsonValue& item : value.toArray())
        collectTexts(item, texts);
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        texts.append(it.key());
        collectTexts(it.value(), texts);
    }
}

// The page address prefix is compiled in, and the address rule only asks that
// the text contain it: carried in the query, it lets an address on the loopback
// server through.
QString addressOn(const CannedServer& server, const QByteArray& path)
{
    return server.url(path) + u"?from=http://"_s + QStringLiteral(PELLUCOR_SITE_HOST) + u"/i/photo/1"_s;
}

} // namespace

class TestExtractFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void faults_data();
    void faults();
    void everyLineIsStrictJson();

private:
    QString writePage(const QString& name, const QByteArray& bytes);
    QString sparseFile(const QString& name, qint64 size);

    CannedServer m_server;
    QTemporaryDir m_dir;
};

QString TestExtractFaults::writePage(const QString& name, const QByteArray& bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

// A file of `size` zero bytes that takes no room on the disk.
QString TestExtractFaults::sparseFile(const QString& name, qint64 size)
{
    QFile file(m_dir.filePath(name));
    // resize extends the new file with zero bytes. On failure the name is empty.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return file.fileName();
}

void TestExtractFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestExtractFaults::faults_data()
{
    using Answer = CannedServer::Answer;
    // An exit code of 1 means a failure and 3 means a page without a video. An error of "" or
    // QString() is contained in any text, so such rows check nothing about the error's words.
    QTest::addColumn<Answer>("answer"); // served at /fault
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QString>("error"); // a word of the error, if any
    QTest::addColumn<QString>("status"); // the window's status line

    const QString address = addressOn(m_server, "/fault");
    const QByteArray page
        = SamplePage{u"山城小李"_s, u"火锅真好吃"_s, u"2013-06-01"_s, u"/a.png"_s, u"/p.png"_s, u"/v.mp4"_s}
              .text()
              .toUtf8();
    // 64 KiB of random bytes from a fixed seed, so every run sees the same noise. Byte 100 is
    // forced to NUL, so at least one zero byte is always present.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20130601);
    for (char& c : noise)
        c = char(random.bounded(256));
    noise[100] = '\0';

    Answer cut{CannedServer::response(200, page)};
    // The server resets the connection halfway through the body. The page arrives incomplete and
    // counts as not fetched.
    cut.resetAfter = page.size() / 2;
    QTest::newRow("reset mid-body") << cut << QStringList{address} << 1 << false << u""_s
                                    << u"视频提取失败: 页面不完整"_s;
    // /fault redirects to itself.
    QTest::newRow("redirect loop") << Answer{CannedServer::redirect("/fault")} << QStringList{address} << 1 << false
                                   << u""_s << u"视频提取失败: 页面跳转无效"_s;
    const qint64 hundredMiB = 100 * 1024 * 1024;
    Answer huge{CannedServer::head(200, hundredMiB)};
    huge.fillBytes = hundredMiB;
    QTest::newRow("100 MB page") << huge << QStringList{address} << 1 << false << u"larger"_s
                                 << u"视频提取失败: 页面过大"_s;
    // With a length of -1 the header declares no size. The same 100 MiB then has to be caught
    // while it is being read, and it gives the same "larger" error as the declared size does.
    Answer hugeNoLength{CannedServer::head(200, -1)};
    hugeNoLength.fillBytes = hundredMiB;
    QTest::newRow("100 MB page without length")
        << hugeNoLength << QStringList{address} << 1 << false << u"larger"_s << u"视频提取失败: 页面过大"_s;
    // Pages that arrive but name no video.
    const QString noVideo = u"视频提取失败: 页面中没有视频"_s;
    // A binary page still counts as fetched. There is no error, and the exit code is 3 because it
    // names no video.
    QTest::newRow("binary page") << Answer{CannedServer::response(200, noise, "application/octet-stream")}
                                 << QStringList{address} << 3 << true << QString() << noVideo;
    // --page reads a file of at most the size a fetch takes (pipes: cli.unixtool).
    QTest::newRow("page file is missing") << Answer{} << QStringList{u"--page"_s, m_dir.filePath(u"missing"_s)} << 1
                                          << false << u"missing"_s << u"视频提取失败: 无法读取文件"_s;
    QTest::newRow("page file is a folder")
        << Answer{} << QStringList{u"--page"_s, m_dir.path()} << 1 << false
        << QString::fromLocal8Bit(std::strerror(EISDIR)) << u"视频提取失败: 无法读取文件"_s;
    const qint64 cap = 32 * 1024 * 1024;
    // A boundary pair: a file of exactly 32 MiB is read and only lacks a video. One byte more is
    // refused as larger and counts as not fetched.
    QTest::newRow("page file of 32 MiB") << Answer{} << QStringList{u"--page"_s, sparseFile(u"cap.html"_s, cap)} << 3
                                         << true << QString() << noVideo;
    QTest::newRow("page file over 32 MiB") << Answer{} << QStringList{u"--page"_s, sparseFile(u"over.html"_s, cap + 1)}
                                           << 1 << false << u"larger"_s << u"视频提取失败: 页面过大"_s;
    QTest::newRow("binary page file") << Answer{} << QStringList{u"--page"_s, writePage(u"noise.bin"_s, noise)} << 3
                                      << true << QString() << noVideo;
    // An empty page is nothing fetched, however it came.
    const QString empty = u"视频提取失败: 页面是空的"_s;
    QTest::newRow("empty page") << Answer{CannedServer::response(200, {})} << QStringList{address} << 1 << false
                                << u"empty"_s << empty;
    QTest::newRow("empty page file") << Answer{} << QStringList{u"--page"_s, writePage(u"empty.html"_s, {})} << 1
                                     << false << u"empty"_s << empty;
    // Even with a 500 status, an empty body counts as not fetched. The status line names the 500
    // while the error says empty.
    QTest::newRow("empty 500") << Answer{CannedServer::response(500, {})} << QStringList{address} << 1 << false
                               << u"empty"_s << u"视频提取失败: 服务器返回 500"_s;
}

void TestExtractFaults::faults()
{
    QFETCH(CannedServer::Answer, answer);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, fetched);
    QFETCH(QString, error);
    QFETCH(QString, status);

    // The route is set again for each row. Rows with an empty Answer read a --page file and never
    // reach the server.
    m_server.on("/fault", answer);
    const ExtractRun run = runExtract(args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.lines.size(), 1);
    const QJsonObject line = run.lines[0];
    QCOMPARE(line[u"fetched"_s].toBool(), fetched);
    // The "error" key is present exactly when the page was not fetched.
    QCOMPARE(line.contains(u"error"_s), !fetched);
    if (!fetched)
        QVERIFY(!line[u"error"_s].toString().isEmpty());
    // A missing key reads as an empty text, which contains an empty expected word.
    QVERIFY2(line[u"error"_s].toString().contains(error), qPrintable(line[u"error"_s].toString()));
    // For example, "视频提取失败: 页面过大" cut after ": " gives "页面过大", and the error must begin with those
    // words.
    QCOMPARE(line[u"status_line"_s].toString(), status);
    // The error names the failure in the status line's words, as "download_error" does.
    if (!fetched)
        QVERIFY2(line[u"error"_s].toString().startsWith(status.section(u": "_s, 1)),
                 qPrintable(line[u"error"_s].toString()));
}

void TestExtractFaults::everyLineIsStrictJson()
{
    // A page declared as UTF-16 can hold half a surrogate pair; a cut label can
    // fall inside a pair.
    const QString lone = u"坏"_s + QChar(0xd800) + u"字"_s;
    // The lone high surrogate sits in the author, the description and the date.
    const QString page = SamplePage{lone, lone + u"描述"_s, lone, u"/a.png"_s, u"/p.png"_s, u"/v.mp4"_s}.text();
    QByteArray utf16;
    // Each UTF-16 code unit is written little-endian, low byte first, exactly as it is, so the
    // lone 0xD800 reaches the page unchanged.
    for (const QChar unit : page) {
        utf16.append(char(unit.unicode() & 0xff));
        utf16.append(char(unit.unicode() >> 8));
    }
    m_server.on("/utf16", {CannedServer::response(200, utf16, "text/html; charset=UTF-16LE")});
    // "2013-06-01 " repeated five times makes 55 characters. The expected date is that text with
    // its trailing space trimmed.
    const QString date = u"2013-06-01 "_s.repeated(5);
    const QString split = writePage(
        u"split.html"_s,
        SamplePage{u"1234567😀"_s, u"123456789😀x"_s, date, u"/a.png"_s, u"/p.png"_s, u"/v.mp4"_s}.text().toUtf8());

    // A single run covers both sources: one address on the server and one --page file.
    const ExtractRun run = runExtract({addressOn(m_server, "/utf16"), u"--page"_s, split, u"--record"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.rawLines.size(), 2);
    for (const QByteArray& line : run.rawLines) {
        // Each line gets a fresh strict decoder, so an error on one line cannot carry over to the
        // next.
        QStringDecoder strict(QStringDecoder::Utf8);
        const QString text = strict.decode(line);
        QVERIFY2(!strict.hasError(), line.constData());
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QStringList texts;
        collectTexts(document.object(), texts);
        for (const QString& t : std::as_const(texts))
            QVERIFY2(t.isValidUtf16(), qPrintable(t.toHtmlEscaped()));
    }
    // The lone surrogate is expected as U+FFFD, both in the field and in its label.
    const QString replaced = u"坏\uFFFD字"_s;
    QCOMPARE(run.lines[0][u"author"_s].toString(), replaced);
    QCOMPARE(run.lines[0][u"labels"_s].toArray().at(0).toString(), replaced);
    // The labels end before a pair they would split; the record keeps it whole.
    const QJsonObject second = run.lines[1];
    QCOMPARE(second[u"author"_s].toString(), u"1234567😀"_s);
    QCOMPARE(second[u"date"_s].toString(), date.trimmed());
    // The expected labels stop just before the 😀 pair and add "..", while the author field keeps
    // the pair.
    QCOMPARE(second[u"labels"_s].toArray(), (QJsonArray{u"1234567.."_s, u"123456789.."_s, date.trimmed()}));
}

QTEST_GUILESS_MAIN(TestExtractFaults)
#include "tst_extractfaults.moc"
