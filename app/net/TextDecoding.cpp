/*
 * Finds the charset parameter of a Content-Type value, turns a body into text by that charset or
 * else by UTF-8, and replaces surrogate halves that stand alone with U+FFFD; the three functions
 * share no state.
 */
#include "TextDecoding.h"

#include <QList>
#include <QStringDecoder>

namespace pellucor {

QByteArray charsetFromContentType(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray param = part.trimmed();
        const qsizetype eq = param.indexOf('=');
        // The name matches in any letter case and with spaces around it; a part with no '=', such
        // as the media type, is passed over.
        if (eq < 0 || param.first(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        // "GBK" or 'GBK' loses one matching pair of quotes; the first charset parameter found is
        // the one returned.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return {};
}

QString decodeBody(const QByteArray& body, const QByteArray& charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return QString(decoder.decode(body));
    }
    return QString::fromUtf8(body);
}

QString withoutLoneSurrogates(QString text)
{
    if (text.isValidUtf16())
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // A valid pair is stepped over whole, so only unpaired halves are replaced.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace pellucor
