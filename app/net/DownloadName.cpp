/*
 * Turns a page's date, author and description, or else the file name at the end of the address,
 * into a name for a downloaded file, and numbers that name when it is taken. safeFileNamePart
 * removes characters a file name must not hold. extensionOf accepts only a short ASCII extension
 * from the address. fitted shortens the stem by whole characters until stem plus tail fits
 * MaxDownloadNameBytes in UTF-8, so the extension or the " (n)" tail always survives whole.
 */
#include "DownloadName.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// A longer run after the last dot is not an extension: "clip.backup1" has seven characters there,
// so it yields none.
constexpr qsizetype MaxExtensionLength = 5;

// Formatting characters go too: a right-to-left override can make a name's
// end read as another extension than it has.
bool isUnsafe(char32_t c)
{
    // Matched only for code points below 0x80, so a wider code point is never narrowed into QChar
    // and compared by accident.
    static const QString reserved = u"/\\:*?\"<>|"_s;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate
        || (c < 0x80 && reserved.contains(QChar(c)));
}

bool isSpaceOrDot(QChar c)
{
    return c == u'.' || c.isSpace();
}

// Dots go as well as spaces, so a name never begins or ends with a dot: "..clip. " becomes "clip".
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
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // No dot, or a dot only at index 0 as in ".mp4", gives no extension, and the whole name counts
    // as the stem.
    if (dot <= 0)
        return {};
    const QString extension = fileName.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > MaxExtensionLength)
        return {};
    for (QChar c : extension) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return {};
    }
    return extension;
}

// Shortens `stem` by whole characters until `stem + tail` fits the byte limit.
QString fitted(QString stem, const QString& tail)
{
    // Example: with tail ".mp4" (4 bytes), each CJK character cut from the stem frees 3 bytes. If
    // the tail alone is over the limit, room is negative, the stem empties and becomes "video".
    const qsizetype room = MaxDownloadNameBytes - tail.toUtf8().size();
    qsizetype bytes = stem.toUtf8().size();
    while (bytes > room && !stem.isEmpty()) {
        // A surrogate pair is cut as one, so the stem never ends in half a character.
        const qsizetype last = stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1;
        bytes -= stem.right(last).toUtf8().size();
        stem.chop(last);
    }
    // The cut may leave a space or dot at the new end, which is trimmed here.
    stem = trimmedOfSpacesAndDots(stem);
    if (stem.isEmpty())
        stem = u"video"_s;
    return stem + tail;
}

} // namespace

QString safeFileNamePart(const QString& name)
{
    QString kept;
    kept.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A pair is joined so that isUnsafe judges the whole code point. An unpaired surrogate
        // falls through to the last branch and is dropped as Other_Surrogate.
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
    // simplified() collapses each run of whitespace to one space, so "a\n\nb" ends as "a b".
    return trimmedOfSpacesAndDots(kept.simplified());
}

QString proposedDownloadName(const NameHint& hint, const QString& address)
{
    const QString addressName = QUrl(address).fileName();
    QString extension = extensionOf(addressName);

    QStringList parts;
    // Empty parts are skipped, so a missing date adds no leading '_'. Author "studio" with
    // description "cat\nvideo" gives "studio_cat video".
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

QString numberedFileName(const QString& name, int number)
{
    // Number 0 leaves the name as it is; 2 turns "clip.mp4" into "clip (2).mp4", and a name with
    // no dot past index 0 gets the number at its end.
    if (number == 0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return fitted(stem, u" (%1)"_s.arg(number) + extension);
}

} // namespace pellucor
