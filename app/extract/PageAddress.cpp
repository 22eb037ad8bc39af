/*
 * Holds the page address rule and the reading of typed addresses. checkPageAddressText tests the
 * text as typed, in a fixed order, and returns the first failing check's message.
 * browserAddressText trims and strips the text as a browser would, and webPageUrl keeps the result
 * only when it is fetchable. photoPagePrefix builds, from a site host, the prefix the rule looks
 * for.
 */
#include "extract/PageAddress.h"

#include "config/Config.h"
#include "net/HttpFetch.h"
#include "words/Words.h"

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
    // Text that is nothing but copies of the prefix, such as the prefix alone or typed twice,
    // names no page.
    if (QString(text).remove(photoPagePrefix).isEmpty())
        return Failure{words::OnlyThePrefix};
    return {};
}

QString browserAddressText(const QString& typed)
{
    // Every code unit up to U+0020, so the space and all C0 controls count.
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

QUrl webPageUrl(const QString& typed)
{
    const QUrl url(browserAddressText(typed));
    return isFetchableAddress(url) ? url : QUrl();
}

QString builtInSiteHost()
{
    return QStringLiteral(PELLUCOR_SITE_HOST);
}

QString photoPagePrefix(const QString& siteHost)
{
    return u"http://"_s + siteHost + u"/i/photo"_s;
}

} // namespace pellucor
