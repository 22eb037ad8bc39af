/*
 * Turns response bytes into text, choosing the charset in this order: the Content-Type, then a
 * byte order mark, then the page's own meta declaration, then UTF-8. Prescan moves a cursor, m_at,
 * over at most the first 1,024 bytes. It skips comments, and it reads ordinary tags attribute by
 * attribute so that a quoted '>' does not end them. It stops at the first meta tag that names a
 * charset this build can decode. withoutLoneSurrogates cleans up unpaired UTF-16 halves that such
 * decoding leaves.
 */
#include "net/TextDecoding.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

namespace pellucor {

namespace {

// Browsers look no further for a page's own declaration.
constexpr qsizetype PrescanBytes = 1024;

// An empty name is refused before QStringDecoder sees it; any other name counts only if Qt can
// build a decoder for it.
bool isKnownCharset(const QByteArray& name)
{
    return !name.isEmpty() && QStringDecoder(name.constData()).isValid();
}

// Reads a page's start as the HTML standard's prescan does: a byte cursor over
// tags, attributes and comments, looking only at <meta> tags.
class Prescan
{
public:
    // The view is cut to the prescan window at once, so every later index stays inside those
    // bytes.
    explicit Prescan(QByteArrayView bytes)
        : m_bytes(bytes.first(qMin(bytes.size(), PrescanBytes)))
    {
    }

    QByteArray declaredCharset();

private:
    struct Attribute
    {
        QByteArray name;
        QByteArray value;
    };

    bool atEnd() const { return m_at >= m_bytes.size(); }
    char current() const { return m_bytes[m_at]; }
    bool startsWith(QByteArrayView text, bool anyCase = false) const;
    bool skipPast(QByteArrayView text);
    void skipSpaces();
    std::optional<Attribute> nextAttribute();
    QByteArray charsetOfMeta();

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool isSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool Prescan::startsWith(QByteArrayView text, bool anyCase) const
{
    // Text that would run past the end never matches, so a cut-off "<met" at the window's end is
    // not taken for a tag.
    if (m_bytes.size() - m_at < text.size())
        return false;
    const QByteArrayView here = m_bytes.sliced(m_at, text.size());
    return anyCase ? here.compare(text, Qt::CaseInsensitive) == 0 : here == text;
}

bool Prescan::skipPast(QByteArrayView text)
{
    const qsizetype found = m_bytes.indexOf(text, m_at);
    // When the text is not found the cursor goes to the end, which stops every caller's loop.
    m_at = found < 0 ? m_bytes.size() : found + text.size();
    return found >= 0;
}

void Prescan::skipSpaces()
{
    while (!atEnd() && isSpace(current()))
        ++m_at;
}

// One attribute of a tag, its name and value in lower case; none at the tag's
// end ('>' is left for the caller) or at the end of the bytes.
std::optional<Prescan::Attribute> Prescan::nextAttribute()
{
    while (!atEnd() && (isSpace(current()) || current() == '/'))
        ++m_at;
    if (atEnd() || current() == '>')
        return std::nullopt;
    Attribute attribute;
    for (;; ++m_at) {
        if (atEnd())
            return std::nullopt;
        const char c = current();
        // A leading '=' becomes part of the name instead of ending it.
        if (c == '=' && !attribute.name.isEmpty())
            break;
        if (isSpace(c)) {
            skipSpaces();
            // A name followed by blanks but no '=' is an attribute without a value, and the cursor
            // is left on whatever follows.
            if (atEnd() || current() != '=')
                return attribute;
            break;
        }
        if (c == '/' || c == '>')
            return attribute;
        attribute.name += lower(c);
    }
    ++m_at; // the '='
    skipSpaces();
    if (atEnd())
        return std::nullopt;
    const char quote = current();
    if (quote == '"' || quote == '\'') {
        for (++m_at; !atEnd(); ++m_at) {
            if (current() == quote) {
                ++m_at;
                return attribute;
            }
            attribute.value += lower(current());
        }
        return std::nullopt;
    }
    // An '=' followed directly by '>' gives an empty value and leaves the '>' for the caller.
    if (quote == '>')
        return attribute;
    for (; !atEnd() && !isSpace(current()) && current() != '>'; ++m_at)
        attribute.value += lower(current());
    // An unquoted value that runs to the end of the window is dropped.
    return atEnd() ? std::nullopt : std::optional(attribute);
}

// The charset of a content attribute's value: "text/html; charset=gbk".
QByteArray charsetInContent(QByteArrayView content)
{
    qsizetype at = 0;
    for (;;) {
        // A "charset" with no '=' after it is passed over and the search goes on: "charsetx;
        // charset=gbk" gives gbk.
        const qsizetype found = content.indexOf("charset", at);
        if (found < 0)
            return {};
        at = found + 7;
        while (at < content.size() && isSpace(content[at]))
            ++at;
        if (at >= content.size() || content[at] != '=')
            continue;
        ++at;
        while (at < content.size() && isSpace(content[at]))
            ++at;
        if (at >= content.size())
            return {};
        const char quote = content[at];
        if (quote == '"' || quote == '\'') {
            const qsizetype end = content.indexOf(quote, at + 1);
            return end < 0 ? QByteArray() : content.sliced(at + 1, end - at - 1).toByteArray();
        }
        qsizetype end = at;
        // An unquoted name ends at a blank or ';': "text/html; charset=gbk; x" gives gbk.
        while (end < content.size() && !isSpace(content[end]) && content[end] != ';')
            ++end;
        return content.sliced(at, end - at).toByteArray();
    }
}

// After "<meta": what its attributes declare, or nothing.
QByteArray Prescan::charsetOfMeta()
{
    QList<QByteArray> seen;
    bool contentType = false;
    std::optional<bool> needsContentType;
    QByteArray charset;
    while (const std::optional<Attribute> attribute = nextAttribute()) {
        // Only the first attribute of each name counts, so a repeated attribute cannot override
        // the first one.
        if (seen.contains(attribute->name))
            continue;
        seen.append(attribute->name);
        if (attribute->name == "http-equiv") {
            contentType = attribute->value == "content-type";
        } else if (attribute->name == "content" && charset.isEmpty()) {
            charset = charsetInContent(attribute->value);
            if (!charset.isEmpty())
                needsContentType = true;
        } else if (attribute->name == "charset") {
            charset = attribute->value;
            // A charset attribute replaces a charset taken from content, and it needs no
            // http-equiv.
            needsContentType = false;
        }
    }
    // If needsContentType is unset, no charset was found. A charset from content counts only when
    // http-equiv said content-type, so content="text/html; charset=gbk" alone gives nothing.
    if (!needsContentType || (*needsContentType && !contentType))
        return {};
    charset = charset.trimmed();
    if (charset.startsWith("utf-16") || charset == "unicode")
        return "UTF-8";
    return isKnownCharset(charset) ? charset : QByteArray();
}

QByteArray Prescan::declaredCharset()
{
    while (!atEnd()) {
        if (startsWith("<!--")) {
            m_at += 2; // "<!-->" is a whole comment
            if (!skipPast("-->"))
                return {};
            continue;
        }
        // The tag name must be followed by a blank or '/', so "<metadata" is read as an ordinary
        // tag; the cursor then steps over "<meta" and that separator.
        if (startsWith("<meta", true) && m_at + 5 < m_bytes.size()
            && (isSpace(m_bytes[m_at + 5]) || m_bytes[m_at + 5] == '/')) {
            m_at += 6;
            const QByteArray charset = charsetOfMeta();
            if (!charset.isEmpty())
                return charset;
        } else if (current() == '<' && m_at + 1 < m_bytes.size()
                   && (isLetter(m_bytes[m_at + 1])
                       || (m_bytes[m_at + 1] == '/' && m_at + 2 < m_bytes.size() && isLetter(m_bytes[m_at + 2])))) {
            // Any other tag: its attributes are read, so a '>' quoted in one ends nothing.
            while (!atEnd() && !isSpace(current()) && current() != '>')
                ++m_at;
            // Reads through the attributes; nextAttribute stops on '>' or at the end, and the
            // ++m_at below steps over the '>'.
            while (nextAttribute()) { }
        } else if (startsWith("<!") || startsWith("</") || startsWith("<?")) {
            // Covers comment-like forms other than "<!--", end tags that do not begin with a
            // letter, and processing instructions, each skipped to the first '>'.
            skipPast(">");
            continue;
        }
        ++m_at;
    }
    return {};
}

} // namespace

QByteArray charsetDeclaredInPage(QByteArrayView body)
{
    return Prescan(body).declaredCharset();
}

QByteArray charsetFromContentType(const QByteArray& contentType)
{
    // The parameter name is matched in any case: "text/html; Charset=GBK" gives GBK.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray param = part.trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.first(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        // Only a matching pair of quotes is removed; a lone quote stays in the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return {};
}

QString decodeBody(const QByteArray& body, const QByteArray& charset)
{
    if (!charset.isEmpty()) {
        // A declared charset that Qt does not know is not an error; decoding falls through to the
        // byte order mark and then the page's declaration.
        QStringDecoder declared(charset.constData());
        if (declared.isValid())
            return QString(declared.decode(body));
    }
    // A byte order mark says more than any declaration in the page.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(body)) {
        QStringDecoder decoder(*marked);
        return QString(decoder.decode(body));
    }
    // The page's own declaration names only a charset this build decodes.
    if (const QByteArray inPage = charsetDeclaredInPage(body); !inPage.isEmpty()) {
        QStringDecoder decoder(inPage.constData());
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
        // A high half followed by a low half is a pair and both are passed over. A high half at
        // the end, or a low half with no high half before it, becomes U+FFFD.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace pellucor
