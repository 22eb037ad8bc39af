#include "extract/PageAddress.h"

#include "net/HttpFetch.h"
#include "words/Words.h"

#include <algorithm>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

AddressVerdict checkPageAddressText(const QString& text, const QString& photoPagePrefix)
{
    if (text.isEmpty())
        return Failure{words::NoAddress};
    // Checked before the prefix so that a missing scheme gets its own message.
    if (!text.contains(u"http://"_s))
        return Failure{words::NoHttp};
    if (!text.contains(photoPagePrefix))
        return Failure{words::NotTheSite};
    if (QString(text).remove(photoPagePrefix).isEmpty())
        return Failure{words::OnlyThePrefix};
    return {};
}

QString browserAddressText(const QString& typed)
{
    auto isC0OrSpace = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype begin = 0;
    qsizetype end = typed.size();
    while (begin < end && isC0OrSpace(typed[begin]))
        ++begin;
    while (end > begin && isC0OrSpace(typed[end - 1]))
        --end;
    QString read = typed.mid(begin, end - begin);
    read.removeIf([](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    return read;
}

namespace {

// Unreserved, reserved and the percent sign: everything else is escaped in an
// address, so where it stands unescaped the address has ended.
bool mayStandInAddress(QChar c)
{
    static constexpr std::string_view marks = "-._~:/?#[]@!$&'()*+,;=%";
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || (u < 0x80 && marks.find(char(u)) != std::string_view::npos);
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
bool beginsWithScheme(const QString& text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    for (const QChar c : text) {
        if (c == u':')
            return true;
        if (!isAsciiLetter(c) && !c.isDigit() && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

// Where a second link begins inside one run of address characters: a web
// scheme right after a comma or a semicolon, as links listed without a blank
// stand ("A,B"). Elsewhere ("?from=http://...") it is part of the address.
bool secondLinkAt(const QString& text, qsizetype at)
{
    if (at == 0 || (text[at - 1] != u',' && text[at - 1] != u';'))
        return false;
    const QStringView rest = QStringView(text).sliced(at);
    return rest.startsWith(u"http://", Qt::CaseInsensitive) || rest.startsWith(u"https://", Qt::CaseInsensitive);
}

// As link finders read a link in running text: a sentence's punctuation
// after it is not part of it, nor a closing bracket that opens nowhere in it
// ("(http://.../1)"); "_(x)" keeps its own.
bool endsOutsideTheLink(QStringView link)
{
    static constexpr std::u16string_view marks = u".,;:!?'\"";
    const QChar last = link.back();
    if (marks.find(last.unicode()) != std::u16string_view::npos)
        return true;
    return last == u')' && link.count(u')') > link.count(u'(');
}

} // namespace

QString pageAddressText(const QString& typed, const QString& photoPagePrefix)
{
    const qsizetype at = typed.indexOf(photoPagePrefix);
    if (at < 0 || photoPagePrefix.isEmpty()
        || !std::all_of(photoPagePrefix.begin(), photoPagePrefix.end(), mayStandInAddress))
        return browserAddressText(typed);
    // The first occurrence lies in the first run that holds the prefix at all.
    qsizetype begin = at;
    while (begin > 0 && mayStandInAddress(typed[begin - 1]) && !secondLinkAt(typed, begin))
        --begin;
    const qsizetype prefixEnd = at + photoPagePrefix.size();
    qsizetype end = prefixEnd;
    while (end < typed.size() && mayStandInAddress(typed[end]) && !secondLinkAt(typed, end))
        ++end;
    // An address begins with its scheme's letters; what comes before them
    // ("(", ":" after Chinese text) belongs to the text around it.
    while (begin < at && !isAsciiLetter(typed[begin]))
        ++begin;
    // The prefix itself is never cut, whatever it ends with.
    while (end > prefixEnd && endsOutsideTheLink(QStringView(typed).sliced(begin, end - begin)))
        --end;
    const QString link = typed.mid(begin, end - begin);
    // A run that begins with no scheme is a piece of an address that a tab or
    // a line break cut before its prefix: the whole text, read as a browser
    // reads it, is that address.
    return beginsWithScheme(link) ? link : browserAddressText(typed);
}

QString pageIdentifier(const QString& pageAddress, const QString& photoPagePrefix)
{
    const qsizetype at = pageAddress.indexOf(photoPagePrefix);
    if (at < 0 || photoPagePrefix.isEmpty())
        return {};
    QString rest = pageAddress.mid(at + photoPagePrefix.size());
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    qsizetype end = rest.size();
    for (const QChar mark : {u'?', u'#'}) {
        const qsizetype found = rest.indexOf(mark);
        if (found >= 0)
            end = std::min(end, found);
    }
    return rest.left(end);
}

QUrl webPageUrl(const QString& typed)
{
    const QUrl url(browserAddressText(typed));
    return isFetchableAddress(url) ? url : QUrl();
}

} // namespace pellucor
