#include "extract/PageAddress.h"

#include "config/Config.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

AddressVerdict checkPageAddressText(const QString& text, const QString& photoPagePrefix)
{
    if (text.isEmpty())
        return Failure{u"请您输入快手网页版地址.."_s};
    // Checked before the prefix so that a missing scheme gets its own message.
    if (!text.contains(u"http://"_s))
        return Failure{u"请在网之前加入http://"_s};
    if (!text.contains(photoPagePrefix))
        return Failure{u"您输入的地址有误,请检查!"_s};
    if (QString(text).remove(photoPagePrefix).isEmpty())
        return Failure{u"请输入正确的快手地址.."_s};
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

QUrl webPageUrl(const QString& typed)
{
    const QUrl url(browserAddressText(typed));
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return {};
    return url;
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
