// The README's table of the stand-in site's sample pages says what each page
// gives: its HTTP status and the status line. The table is read from the
// README itself, so that it cannot drift from what the site and the program
// do: every page is extracted by pellucor-extract and by the window.

#include "config/Config.h"
#include "site/SitePages.h"
#include "site/SiteServer.h"
#include "support/ExtractRun.h"
#include "support/WindowFixture.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace pellucor;

namespace {

struct Row
{
    QString page;
    int status = 0;
    QString statusLine;
};

// The rows of the README's table whose header starts with `header`, their
// cells trimmed.
QList<QStringList> readmeTable(const QString& header)
{
    QFile readme(QStringLiteral(PELLUCOR_README));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    const auto top
        = std::find_if(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(header); });
    QList<QStringList> rows;
    // Past the header and the line under it, up to the first line that is no row.
    for (auto line = top + (top == lines.end() ? 0 : 2); line < lines.end() && line->startsWith(u'|'); ++line) {
        QStringList cells = line->split(u'|');
        cells = cells.mid(1, cells.size() - 2);
        for (QString& cell : cells)
            cell = cell.trimmed();
        rows.append(cells);
    }
    return rows;
}

QList<Row> samplePageTable()
{
    QList<Row> rows;
    for (const QStringList& cells : readmeTable(u"| Page | Status | Status line |"_s))
        rows.append({cells.value(0), cells.value(1).toInt(), cells.value(2)});
    return rows;
}

} // namespace

class TestSamplePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tableNamesEveryPage();
    void samplePage_data();
    void samplePage();

private:
    std::unique_ptr<SiteServer> m_site;
};

void TestSamplePages::initTestCase()
{
    SiteOptions options;
    options.port = 0;
    m_site = std::make_unique<SiteServer>(options);
    QString error;
    QVERIFY2(m_site->start(&error), qPrintable(error));
}

// The video pages, the page without a video and the first missing one.
void TestSamplePages::tableNamesEveryPage()
{
    QStringList pages;
    for (const Row& row : samplePageTable())
        pages.append(row.page);
    QStringList expected;
    const int missing = int(std::max<qsizetype>(sampleVideos().size(), PlainPageId)) + 1;
    for (int page = 1; page <= missing; ++page)
        expected.append(QString::number(page));
    QCOMPARE(pages, expected);
}

void TestSamplePages::samplePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusLine");
    const QList<Row> rows = samplePageTable();
    QVERIFY2(!rows.isEmpty(), "README.md has no table of the sample pages");
    for (const Row& row : rows)
        QTest::addRow("page %s", qPrintable(row.page)) << row.page << row.status << row.statusLine;
}

void TestSamplePages::samplePage()
{
    QFETCH(QString, page);
    QFETCH(int, status);
    QFETCH(QString, statusLine);
    const QString path = u"/i/photo/"_s + page;

    // pellucor-extract knows the site's host from its build: the page's
    // address carries that prefix after the stand-in's own.
    const ExtractRun run = runExtract(
        {m_site->url(path) + u"?from=http://"_s + QStringLiteral(PELLUCOR_SITE_HOST) + u"/i/photo/"_s + page});
    QVERIFY2(run.lines.size() == 1, run.err.constData());
    QCOMPARE(run.lines[0][u"status"_s].toInt(), status);
    QCOMPARE(run.lines[0][u"status_line"_s].toString(), statusLine);

    WindowFixture f(u"127.0.0.1:"_s + QString::number(m_site->port()));
    f.unlocked();
    f.extract(f.pageAddress(page));
    QCOMPARE(f.status(), statusLine);
}

QTEST_MAIN(TestSamplePages)
#include "tst_samplepages.moc"
