#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>
#include <QVarLengthArray>

#include <concepts>
#include <span>

namespace pellucor {

// Appends a text as a JSON string, quotes and all, byte for byte as
// QJsonDocument writes it, with one difference: half a surrogate pair, which
// Qt writes as a "\ud800" escape that strict readers refuse, goes out as
// U+FFFD. Everything at or above U+0020 but the quote and the backslash goes
// out as UTF-8; below it, the short escapes and "\u00XX".
void appendJsonString(QByteArray& out, QStringView text);

// A JSON object kept as the compact text QJsonDocument would write for it: the
// keys (plain ASCII names, which need no escape) in the order of their names,
// each value written as it is inserted, so a line per page costs one buffer
// and no tree of values. Inserting a key again replaces its value, as in a
// QJsonObject.
class JsonObjectText
{
public:
    JsonObjectText();

    void insert(QLatin1StringView key, QStringView text);
    // Only a bool itself: a pointer or an array would turn into one.
    template <std::same_as<bool> Bool> void insert(QLatin1StringView key, Bool value) { insertBool(key, value); }
    void insert(QLatin1StringView key, int value) { insert(key, qint64(value)); }
    void insert(QLatin1StringView key, qint64 value);
    // An array of texts.
    void insert(QLatin1StringView key, std::span<const QString> texts);
    void insert(QLatin1StringView key, const JsonObjectText& object);

    // The object's text; `end`, when not 0, follows it (a line break, say).
    QByteArray toJson(char end = 0) const;

private:
    struct Member
    {
        QLatin1StringView key;
        qsizetype from; // the value's bytes in m_values
        qsizetype size;
    };

    void insertBool(QLatin1StringView key, bool value);
    // Files the value written from `from` to the end of m_values under `key`.
    void place(QLatin1StringView key, qsizetype from);

    QVarLengthArray<Member, 20> m_members; // in the order of their keys
    QByteArray m_values;
};

} // namespace pellucor
