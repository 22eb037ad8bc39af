#include "extract/PageAddress.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

class TestPageAddress : public QObject
{
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void readAsABrowserDoes_data();
    void readAsABrowserDoes();
};

static const QString Prefix = u"http://www.kuaishou.com/i/photo"_s;

void TestPageAddress::rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString noScheme = u"请在网之前加入http://"_s;
    const QString wrong = u"您输入的地址有误,请检查!"_s;
    const QString bare = u"请输入正确的快手地址.."_s;

    QTest::newRow("empty") << QString() << u"请您输入快手网页版地址.."_s;
    QTest::newRow("upper-case scheme") << u"HTTP://www.kuaishou.com/i/photo123"_s << noScheme;
    QTest::newRow("https") << u"https://www.kuaishou.com/i/photo123"_s << noScheme;
    QTest::newRow("placeholder") << u"请在此粘贴您要获取的快手视频页面地址"_s << noScheme;
    QTest::newRow("only a space") << u" "_s << noScheme;
    QTest::newRow("other site") << u"http://example.com/i/photo123"_s << wrong;
    QTest::newRow("other section") << u"http://www.kuaishou.com/u/123"_s << wrong;
    QTest::newRow("upper-case host") << u"http://WWW.kuaishou.com/i/photo123"_s << wrong;
    QTest::newRow("prefix alone") << Prefix << bare;
    QTest::newRow("prefix twice") << Prefix + Prefix << bare;
    QTest::newRow("prefix and id") << Prefix + u"/3x9aaa"_s << QString();
    QTest::newRow("spaces around") << u"  "_s + Prefix + u"/1 "_s << QString();
    QTest::newRow("text before") << u"看这个 "_s + Prefix + u"/1"_s << QString();
    QTest::newRow("between repeats") << Prefix + u"-"_s + Prefix << QString();
    QTest::newRow("control characters") << Prefix + u"/1\t\n"_s << QString();
}

void TestPageAddress::rule()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const AddressVerdict verdict = checkPageAddressText(text, Prefix);
    QCOMPARE(verdict.ok(), message.isEmpty());
    QCOMPARE(verdict.why(), message);
}

void TestPageAddress::readAsABrowserDoes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");

    const QString page = Prefix + u"/1"_s;
    QTest::newRow("as it is") << page << page;
    QTest::newRow("spaces around") << u"  "_s + page + u" "_s << page;
    QTest::newRow("pasted with its line break") << page + u"\r\n"_s << page;
    QTest::newRow("controls at the ends") << u"\x01\t"_s + page + u"\x1f\x00"_s << page;
    QTest::newRow("tabs and breaks inside") << u"http://www.kuai\tshou.com/i/ph\noto/\r1"_s << page;
    QTest::newRow("inner spaces stay") << u" "_s + page + u" x "_s << page + u" x"_s;
    QTest::newRow("other controls inside stay") << page + u"\x01x"_s << page + u"\x01x"_s;
    QTest::newRow("no-break space is no space") << u"\u00a0"_s + page << u"\u00a0"_s + page;
    QTest::newRow("nothing but blanks") << u" \t\r\n"_s << QString();
}

void TestPageAddress::readAsABrowserDoes()
{
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QCOMPARE(browserAddressText(typed), read);
}

QTEST_GUILESS_MAIN(TestPageAddress)
#include "tst_pageaddress.moc"
