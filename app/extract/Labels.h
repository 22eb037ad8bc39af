#pragma once

#include "net/FetchFailure.h"

#include <QString>

namespace pellucor {

// `text` when it has at most `keep` UTF-16 units, else its first `keep` (one
// fewer where that would split a surrogate pair) followed by "..".
QString shortened(const QString& text, qsizetype keep);

// What the author, description and date labels show for an extracted page:
// at most 8, 10 and 32 characters, followed by ".." when cut.
QString authorLabelText(const QString& authorName);
QString descriptionLabelText(const QString& description);
QString dateLabelText(const QString& date);

// The labels' captions before any page has been cut.
QString authorLabelCaption();
QString descriptionLabelCaption();
QString dateLabelCaption();

// The status line at the end of an extraction: done, the fetch failed and why,
// or the page named no video (given with the answer's HTTP status, 0 for none).
QString extractionDoneStatus();
QString extractionFailedStatus(const QString& why);
QString extractionNoVideoStatus(int httpStatus);

} // namespace pellucor

namespace pellucor {

class PageRecord;

// The three label texts, in the order author, description, date.
struct LabelTexts
{
    QString author = authorLabelCaption();
    QString description = descriptionLabelCaption();
    QString date = dateLabelCaption();
};

LabelTexts labelTextsFor(const PageRecord& strData);

} // namespace pellucor
