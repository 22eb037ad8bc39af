#pragma once

#include <QString>

namespace pellucor {

// What the current video page says about the video, for naming its file.
struct NameHint
{
    QString date;
    QString author;
    QString description;
};

// The longest file name offered, in UTF-8 bytes: the file system allows 255,
// and the temporary file beside the target adds ".part".
inline constexpr qsizetype MaxDownloadNameBytes = 250;

// A file name for the video at `address`: "date_author_description.ext", the
// parts that are empty left out, the extension that of the address's path when
// it looks like one, else "mp4". Without any hint it is the address's own file
// name. The result is safe as one path component and at most
// MaxDownloadNameBytes long; it is never empty.
QString proposedDownloadName(const NameHint& hint, const QString& address);

// A file name for the video at `address` of the page `id` by `nameTemplate`,
// whose fields {date}, {author}, {description}, {id} and {ext} are filled as
// proposedDownloadName fills its parts, each made safe. The whole is made safe
// as one path component and cut to MaxDownloadNameBytes, keeping its
// extension when it ends in one; it is never empty.
QString
templatedDownloadName(const QString& nameTemplate, const NameHint& hint, const QString& id, const QString& address);

// The first "{...}" in `nameTemplate` that is no field of templatedDownloadName;
// empty when there is none.
QString unknownNameField(const QString& nameTemplate);

// `name` with the characters that are unsafe in a file name taken out.
QString safeFileNamePart(const QString& name);

// How many numbered names are tried before a folder counts as full.
inline constexpr int MaxNumberedNames = 9999;

// The `number`th alternative to `name`: `name` itself for 0, else
// "stem (1).ext", "stem (2).ext"..., each within `maxBytes` (the stem cut
// short where it must be, `name` too). The extension is a final suffix of at
// most ten characters without blanks; a name without one is all stem.
QString numberedFileName(const QString& name, int number, qsizetype maxBytes = MaxDownloadNameBytes);

// `head` + `tail`, `head` first cut short by whole characters where the two
// together would take more than `maxBytes` of UTF-8.
QString fittedFileName(const QString& head, const QString& tail, qsizetype maxBytes);

} // namespace pellucor
