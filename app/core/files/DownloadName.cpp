/*
 * Builds file names for downloaded videos. It takes out characters unsafe in one path component,
 * joins the page's date, author and description or fills a name template, and takes the extension
 * from the address or falls back to "mp4". Every name passes through fitted, which cuts it to a
 * UTF-8 byte budget, trims the spaces and dots the cut leaves and puts "video" where the stem
 * would be empty. numberedFileName builds the alternatives for a name that is already taken.
 */
#include "files/DownloadName.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// An address's extension counts only at one to five ASCII letters or digits: "clip.webm" gives
// "webm", while "clip.mpeg4x" gives none and so "mp4".
constexpr qsizetype MaxExtensionLength = 5;
// A name's own extension, which a number goes before, is a short final
// suffix: a description's early "Hi. ..." is no extension.
constexpr qsizetype MaxNumberedExtensionLength = 10;

// Formatting characters go too: a right-to-left override can make a name's
// end read as another extension than it has.
bool isUnsafe(char32_t c)
{
    static const QString reserved = u"/\\:*?\"<>|"_s;
    // Control characters, format characters and unpaired surrogates are unsafe, as are the listed
    // ASCII path and wildcard signs.
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate
        || (c < 0x80 && reserved.contains(QChar(c)));
}

bool isSpaceOrDot(QChar c)
{
    return c == u'.' || c.isSpace();
}

QString trimmedOfSpacesAndDots(QString text)
{
    qsizetype begin = 0;
    while (begin < text.size() && isSpaceOrDot(text[begin]))
        ++begin;
    qsizetype end = text.size();
    while (end > begin && isSpaceOrDot(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The extension of a file name when it looks like one: a few ASCII letters or digits.
QString extensionOf(const QString& fileName)
{
    // A dot at index 0 (".mp4") or no dot at all gives no extension; a trailing dot gives an empty
    // one, which is refused below.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    const QString extension = fileName.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > MaxExtensionLength)
        return {};
    for (QChar c : extension) {
        // isLetterOrNumber alone would accept non-ASCII letters; the 0x80 test keeps extensions
        // ASCII.
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return {};
    }
    return extension;
}

// A stem shortened to fit, without spaces or dots at its ends, never empty.
QString fitted(const QString& stem, const QString& tail, qsizetype maxBytes = MaxDownloadNameBytes)
{
    // Cutting comes before trimming, so a space or dot exposed by the cut goes too: "my clip" cut
    // to "my " ends as "my". Trimming only shortens, so the result still fits.
    QString kept = fittedFileName(stem, tail, maxBytes);
    kept.chop(tail.size());
    kept = trimmedOfSpacesAndDots(kept);
    if (kept.isEmpty())
        kept = u"video"_s;
    return kept + tail;
}

// The extension the video's file takes: its address's, else "mp4".
QString videoExtension(const QString& address)
{
    // QUrl::fileName is the last path segment, without query or fragment.
    const QString extension = extensionOf(QUrl(address).fileName());
    return extension.isEmpty() ? u"mp4"_s : extension;
}

// The order must match `values` in templatedDownloadName, which is looked up by this list's index.
const QStringList NameFields{u"date"_s, u"author"_s, u"description"_s, u"id"_s, u"ext"_s};

// Calls `field` with each "{name}" of `nameTemplate` and `text` with the text
// between them.
template <class Text, class Field> void walkTemplate(const QString& nameTemplate, Text text, Field field)
{
    qsizetype at = 0;
    while (at < nameTemplate.size()) {
        const qsizetype open = nameTemplate.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : nameTemplate.indexOf(u'}', open);
        // A "{" with no "}" after it is plain text: "a{b" gives text("a{b"). "{x{y}" gives the
        // field "x{y".
        if (close < 0) {
            text(nameTemplate.mid(at));
            return;
        }
        text(nameTemplate.mid(at, open - at));
        field(nameTemplate.mid(open + 1, close - open - 1));
        at = close + 1;
    }
}

} // namespace

QString unknownNameField(const QString& nameTemplate)
{
    QString unknown;
    walkTemplate(
        nameTemplate,
        [](const QString&) {},
        [&](const QString& name) {
            // Only the first unknown field is reported.
            if (unknown.isEmpty() && !NameFields.contains(name))
                unknown = u"{"_s + name + u"}"_s;
        });
    return unknown;
}

QString
templatedDownloadName(const QString& nameTemplate, const NameHint& hint, const QString& id, const QString& address)
{
    const QString extension = videoExtension(address);
    const QStringList values{hint.date, hint.author, hint.description, id, extension};
    QString name;
    walkTemplate(
        nameTemplate,
        [&](const QString& text) { name += text; },
        [&](const QString& field) {
            const qsizetype index = NameFields.indexOf(field);
            // An unknown field stays literal, braces included. Values are made safe one by one,
            // and the whole name again below, because the template's own text may hold unsafe
            // characters.
            name += index < 0 ? u"{"_s + field + u"}"_s : safeFileNamePart(values[index]);
        });
    name = safeFileNamePart(name);
    const QString tail = u"."_s + extension;
    // The extension is kept through the cut only when the name ends with "." plus it and has more
    // before it; otherwise the whole name is cut as a stem.
    if (name.endsWith(tail) && name.size() > tail.size())
        return fitted(name.chopped(tail.size()), tail);
    return fitted(name, {});
}

QString safeFileNamePart(const QString& name)
{
    QString kept;
    kept.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A valid pair is decoded so that its full code point's category is tested. A lone
        // surrogate reaches isUnsafe as Other_Surrogate and is dropped.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, name[i + 1]);
            if (!isUnsafe(code))
                kept.append(c).append(name[i + 1]);
            ++i;
        } else if (c == u'\t' || c == u'\n' || c == u'\r') {
            kept.append(u' '); // a description's line breaks separate words
        } else if (!isUnsafe(c.unicode())) {
            kept.append(c);
        }
    }
    // simplified collapses inner runs of white space to one space.
    return trimmedOfSpacesAndDots(kept.simplified());
}

QString proposedDownloadName(const NameHint& hint, const QString& address)
{
    const QString addressName = QUrl(address).fileName();
    QString extension = extensionOf(addressName);

    QStringList parts;
    for (const QString& part : {hint.date, hint.author, hint.description}) {
        const QString safe = safeFileNamePart(part);
        if (!safe.isEmpty())
            parts.append(safe);
    }
    QString stem = parts.join(u'_');
    if (stem.isEmpty())
        stem = safeFileNamePart(extension.isEmpty() ? addressName : addressName.chopped(extension.size() + 1));
    if (extension.isEmpty())
        extension = u"mp4"_s;
    return fitted(stem, u"."_s + extension);
}

QString numberedFileName(const QString& name, int number, qsizetype maxBytes)
{
    if (number == 0 && name.toUtf8().size() <= maxBytes)
        return name;
    qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype extensionLength = name.size() - dot - 1;
    // An extension with white space, over ten characters or after a leading dot is no extension,
    // so "Hi. there" is all stem.
    if (dot <= 0 || extensionLength < 1 || extensionLength > MaxNumberedExtensionLength
        || std::any_of(name.begin() + dot, name.end(), [](QChar c) { return c.isSpace(); }))
        dot = -1;
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // For example, "clip.mp4" with number 2 gives "clip (2).mp4".
    return fitted(stem, (number > 0 ? u" (%1)"_s.arg(number) : QString()) + extension, maxBytes);
}

QString fittedFileName(const QString& head, const QString& tail, qsizetype maxBytes)
{
    const qsizetype room = maxBytes - tail.toUtf8().size();
    QString kept = head;
    qsizetype bytes = kept.toUtf8().size();
    while (bytes > room && !kept.isEmpty()) {
        // A low surrogate at the end is dropped with its high half, so no half pair is left. The
        // count is lowered by that character's UTF-8 size, so the head is not encoded again.
        const qsizetype last = kept.size() >= 2 && kept.back().isLowSurrogate() ? 2 : 1;
        bytes -= kept.right(last).toUtf8().size();
        kept.chop(last);
    }
    return kept + tail;
}

} // namespace pellucor
