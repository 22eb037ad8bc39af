/*
 * Checks three address functions with one fixed prefix. checkPageAddressText accepts text or
 * returns a message saying why not. browserAddressText cleans typed text the way a browser reads
 * an address bar. pageAddressText picks the link out of shared text. Each group has a _data slot
 * of rows and a slot that fetches one row and compares one call's result.
 */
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
    void linkInSharedText_data();
    void linkInSharedText();
};

// Every rule and link call is given this as the prefix that an address must contain.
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
    // A lone space is not empty text, so it gets the scheme message rather than the empty-input
    // one.
    QTest::newRow("only a space") << u" "_s << noScheme;
    QTest::newRow("other site") << u"http://example.com/i/photo123"_s << wrong;
    QTest::newRow("other section") << u"http://www.kuaishou.com/u/123"_s << wrong;
    // The prefix is matched with its case too, so a capitalised host makes the address wrong.
    QTest::newRow("upper-case host") << u"http://WWW.kuaishou.com/i/photo123"_s << wrong;
    QTest::newRow("prefix alone") << Prefix << bare;
    // Text that is only the prefix, even repeated, gets a third message; in "between repeats", one
    // extra character lets it through.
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
    QCOMPARE(verdict.has_value(), message.isEmpty());
    // On refusal the message must match the row's text word for word; accepted rows compare an
    // empty string with an empty string.
    QCOMPARE(verdict ? QString() : verdict.error(), message);
}

void TestPageAddress::readAsABrowserDoes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");

    const QString page = Prefix + u"/1"_s;
    QTest::newRow("as it is") << page << page;
    QTest::newRow("spaces around") << u"  "_s + page + u" "_s << page;
    QTest::newRow("pasted with its line break") << page + u"\r\n"_s << page;
    // Controls below U+0020 and spaces are stripped at both ends, NUL included, since the _s
    // literal keeps embedded zeros in its length.
    QTest::newRow("controls at the ends") << u"\x01\t"_s + page + u"\x1f\x00"_s << page;
    // Tabs, CR and LF are removed wherever they fall, which rejoins the host and path into the
    // plain page address.
    QTest::newRow("tabs and breaks inside") << u"http://www.kuai\tshou.com/i/ph\noto/\r1"_s << page;
    QTest::newRow("inner spaces stay") << u" "_s + page + u" x "_s << page + u" x"_s;
    QTest::newRow("other controls inside stay") << page + u"\x01x"_s << page + u"\x01x"_s;
    // U+00A0 is neither a control nor an ASCII space, so it stays at the front.
    QTest::newRow("no-break space is no space") << u"\u00a0"_s + page << u"\u00a0"_s + page;
    QTest::newRow("nothing but blanks") << u" \t\r\n"_s << QString();
}

void TestPageAddress::readAsABrowserDoes()
{
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QCOMPARE(browserAddressText(typed), read);
}

void TestPageAddress::linkInSharedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("link");

    const QString page = Prefix + u"/3x9?s=1&t=%E4"_s;
    const QString other = Prefix + u"/4"_s;
    QTest::newRow("one address") << page << page;
    QTest::newRow("one address, blanks around") << u" \t"_s + page + u"\r\n"_s << page;
    QTest::newRow("text before") << u"老王的作品 "_s + page << page;
    QTest::newRow("text after") << page + u" 快来看"_s << page;
    QTest::newRow("text around") << u"老王的作品 "_s + page + u" 快来看"_s << page;
    QTest::newRow("two links") << u"看 "_s + page + u" 和 "_s + other << page;
    QTest::newRow("another site's link first") << u"http://example.com/x "_s + other << other;
    // Full-width and no-break spaces end the link just as ASCII blanks do.
    QTest::newRow("full-width spaces") << u"作品\u3000"_s + page + u"\u3000快来看"_s << page;
    QTest::newRow("no-break spaces") << u"作品\u00a0"_s + page + u"\u00a0快来看"_s << page;
    QTest::newRow("line breaks") << u"look\n"_s + page + u"\r\nnow"_s << page;
    QTest::newRow("Chinese comma right after") << page + u"，复制打开"_s << page;
    QTest::newRow("Chinese full stop right after") << u"作品："_s + page + u"。"_s << page;
    QTest::newRow("brackets without a space") << u"【快手】"_s + page + u"】"_s << page;
    QTest::newRow("a quote ends it") << u"\""_s + page + u"\" 看"_s << page;
    QTest::newRow("another scheme holding the prefix") << u"x file:///a#"_s + page << u"file:///a#"_s + page;
    // The half-width colon after the words does not join them to the link as if it were a scheme.
    QTest::newRow("a colon after the text before") << u"作品:"_s + page + u" 看"_s << page;
    // Punctuation after a link belongs to the sentence, as link finders read it.
    const QString one = Prefix + u"/1"_s;
    const QString three = Prefix + u"/3"_s;
    QTest::newRow("in brackets") << u"看看("_s + one + u")好看"_s << one;
    QTest::newRow("in brackets, with a query") << u"看("_s + page + u")"_s << page;
    // Balanced parentheses inside the link are kept; only an unmatched closing one is taken as the
    // sentence's.
    QTest::newRow("brackets of its own stay") << one + u"_(x)"_s << one + u"_(x)"_s;
    QTest::newRow("in brackets, with brackets of its own") << u"("_s + one + u"_(x))"_s << one + u"_(x)"_s;
    QTest::newRow("a full stop after") << u"看 "_s + three + u"."_s << three;
    QTest::newRow("a comma after, then text") << three + u",好看"_s << three;
    QTest::newRow("punctuation after") << three + u"...!?"_s << three;
    QTest::newRow("a colon and a semicolon after") << three + u":;"_s << three;
    QTest::newRow("in single quotes") << u"'"_s + three + u"'"_s << three;
    QTest::newRow("a quote after a full stop") << u"\""_s + three + u".\""_s << three;
    QTest::newRow("marks inside stay") << Prefix + u"/a.b,c;d:e!f'g(h)"_s << Prefix + u"/a.b,c;d:e!f'g(h)"_s;
    // A bare "?" with nothing after it is dropped like trailing punctuation.
    QTest::newRow("an empty query goes") << three + u"?"_s << three;
    // Two links listed without a blank are two.
    QTest::newRow("two links with a comma") << three + u","_s + other << three;
    QTest::newRow("two links with a semicolon") << three + u";"_s + other << three;
    // A comma followed by any scheme, secure or not, starts a second link, and the first one is
    // returned.
    QTest::newRow("a secure link after a comma") << three + u",https://example.com/"_s << three;
    QTest::newRow("another site's link first, with a comma") << u"http://example.com/x,"_s + other << other;
    // The prefix inside another link's query makes that whole link the answer, since the link
    // starts before the prefix.
    QTest::newRow("a link in its query stays")
        << u"http://example.com/x?from="_s + page << u"http://example.com/x?from="_s + page;
    QTest::newRow("a list in its query stays") << three + u"?a=1,2"_s << three + u"?a=1,2"_s;
    // The line break is removed before the link is found, so the answer is the rejoined address.
    QTest::newRow("broken over lines before the prefix: read whole")
        << u"http://www.kuai\r\nshou.com/x?from="_s + page << u"http://www.kuaishou.com/x?from="_s + page;
    // With no prefix anywhere, the whole text comes back, trimmed only of its blanks.
    QTest::newRow("no prefix: read whole") << u" http://example.com/x "_s << u"http://example.com/x"_s;
}

// What a share button copies is a sentence around the link: the link is what
// is fetched and opened, as it stands in the text.
void TestPageAddress::linkInSharedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, link);
    QCOMPARE(pageAddressText(typed, Prefix), link);
}

QTEST_GUILESS_MAIN(TestPageAddress)
#include "tst_pageaddress.moc"
