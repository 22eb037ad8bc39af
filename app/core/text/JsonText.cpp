/*
 * appendJsonString encodes UTF-16 straight into a growing byte buffer. JsonObjectText uses it for
 * its strings and writes every value into one buffer, m_values, as it is inserted, while
 * m_members, kept sorted by key, records each value's offset and length there. toJson then sizes
 * the whole object exactly and copies keys and values into it in key order, so nothing is encoded
 * twice.
 */
#include "text/JsonText.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace pellucor {

namespace {

// What follows the backslash for each ASCII unit written escaped; 0 for one
// written as it is.
constexpr auto Escapes = [] {
    std::array<char, 128> escapes{};
    for (int unit = 0; unit < 0x20; ++unit)
        escapes[unit] = 'u';
    escapes['\b'] = 'b';
    escapes['\f'] = 'f';
    escapes['\n'] = 'n';
    escapes['\r'] = 'r';
    escapes['\t'] = 't';
    escapes['"'] = '"';
    escapes['\\'] = '\\';
    return escapes;
}();

// The longest a unit is written: "\u001f".
constexpr qsizetype MostBytesPerUnit = 6;

// Only the low four bits count, so hexDigit(unit >> 4) and hexDigit(unit) give the last two
// digits: 0x1f gives '1' and 'f'.
char hexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xf];
}

} // namespace

void appendJsonString(QByteArray& out, QStringView text)
{
    const char16_t* from = text.utf16();
    const char16_t* const end = from + text.size();
    qsizetype at = out.size();
    // Room for three bytes a unit, what a Chinese text takes, and the quotes;
    // an escaped control character can take more, so the room is checked on.
    out.resize(at + 3 * (end - from) + 2 + MostBytesPerUnit);
    char* cursor = out.data() + at;
    // Before each unit at least MostBytesPerUnit + 1 bytes remain past the cursor: room for the
    // longest single write and the closing quote. Ten units start with 10 × 3 + 2 + 6 = 38 bytes.
    const char* limit = out.constData() + out.size() - MostBytesPerUnit - 1;
    *cursor++ = '"';
    while (from != end) {
        if (cursor >= limit) {
            at = cursor - out.constData();
            // Doubling keeps growth rare; the offset `at` is kept because resizing may move the
            // data.
            out.resize(out.size() * 2 + MostBytesPerUnit);
            cursor = out.data() + at;
            limit = out.constData() + out.size() - MostBytesPerUnit - 1;
        }
        const char16_t unit = *from++;
        if (unit < 0x80) {
            const char escape = Escapes[unit];
            if (escape == 0) {
                *cursor++ = char(unit);
                continue;
            }
            *cursor++ = '\\';
            *cursor++ = escape;
            if (escape == 'u') {
                *cursor++ = '0';
                *cursor++ = '0';
                *cursor++ = hexDigit(unit >> 4);
                *cursor++ = hexDigit(unit);
            }
        } else if (unit < 0x800) {
            *cursor++ = char(0xc0 | (unit >> 6));
            *cursor++ = char(0x80 | (unit & 0x3f));
        } else if (!QChar::isSurrogate(unit)) {
            *cursor++ = char(0xe0 | (unit >> 12));
            *cursor++ = char(0x80 | ((unit >> 6) & 0x3f));
            *cursor++ = char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && from != end && QChar::isLowSurrogate(*from)) {
            // A high half followed by a low half makes one code point from U+10000 up, written as
            // four bytes; both units are used up.
            const char32_t point = QChar::surrogateToUcs4(unit, *from++);
            *cursor++ = char(0xf0 | (point >> 18));
            *cursor++ = char(0x80 | ((point >> 12) & 0x3f));
            *cursor++ = char(0x80 | ((point >> 6) & 0x3f));
            *cursor++ = char(0x80 | (point & 0x3f));
        } else {
            *cursor++ = char(0xef); // U+FFFD
            *cursor++ = char(0xbf);
            *cursor++ = char(0xbd);
        }
    }
    *cursor++ = '"';
    // Trims the unused room, so `out` ends right after the closing quote.
    out.resize(cursor - out.constData());
}

JsonObjectText::JsonObjectText()
{
    // A page's line takes some 400 bytes: one allocation for most objects.
    m_values.reserve(512);
}

void JsonObjectText::insert(QLatin1StringView key, QStringView text)
{
    const qsizetype from = m_values.size();
    appendJsonString(m_values, text);
    place(key, from);
}

void JsonObjectText::insertBool(QLatin1StringView key, bool value)
{
    const qsizetype from = m_values.size();
    m_values += value ? "true" : "false";
    place(key, from);
}

void JsonObjectText::insert(QLatin1StringView key, qint64 value)
{
    const qsizetype from = m_values.size();
    m_values += QByteArray::number(value);
    place(key, from);
}

void JsonObjectText::insert(QLatin1StringView key, std::span<const QString> texts)
{
    const qsizetype from = m_values.size();
    m_values += '[';
    for (const QString& text : texts) {
        // A comma before every text but the first, told apart by its address within the span.
        if (&text != texts.data())
            m_values += ',';
        appendJsonString(m_values, text);
    }
    m_values += ']';
    place(key, from);
}

void JsonObjectText::insert(QLatin1StringView key, const JsonObjectText& object)
{
    // The nested object goes in whole, in its own key order, as this value's bytes.
    const QByteArray text = object.toJson();
    const qsizetype from = m_values.size();
    m_values += text;
    place(key, from);
}

void JsonObjectText::place(QLatin1StringView key, qsizetype from)
{
    Q_ASSERT(
        std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; }));
    // Only the view of `key` is kept, so its characters must outlive this object.
    const Member member{key, from, m_values.size() - from};
    const auto at = std::lower_bound(
        m_members.begin(), m_members.end(), key, [](const Member& m, QLatin1StringView k) { return m.key < k; });
    // A value replaced stays in m_values, unread.
    if (at != m_members.end() && at->key == key)
        *at = member;
    else
        m_members.insert(at, member);
}

QByteArray JsonObjectText::toJson(char end) const
{
    // "{", then "key": and the value with a comma after each, the last comma
    // making room for "}".
    qsizetype size = 1 + (end != 0) + (m_members.isEmpty() ? 1 : 0);
    // Each member adds its key, two quotes and a colon, its value and a comma. For "a" = 1 and
    // "bc" = true: 1 + 6 + 10 = 17, the length of {"a":1,"bc":true}; with no member, 2 for {}.
    for (const Member& member : m_members)
        size += member.key.size() + 3 + member.size + 1;
    QByteArray json(size, Qt::Uninitialized);
    char* cursor = json.data();
    auto put = [&cursor](const char* bytes, qsizetype count) {
        std::memcpy(cursor, bytes, std::size_t(count));
        cursor += count;
    };
    *cursor++ = '{';
    for (const Member& member : m_members) {
        *cursor++ = '"';
        put(member.key.data(), member.key.size());
        put("\":", 2);
        put(m_values.constData() + member.from, member.size);
        *cursor++ = ',';
    }
    // The last comma is overwritten by the closing brace, which the size counted on.
    if (!m_members.isEmpty())
        --cursor;
    *cursor++ = '}';
    if (end != 0)
        *cursor++ = end;
    Q_ASSERT(cursor == json.constData() + json.size());
    return json;
}

} // namespace pellucor
