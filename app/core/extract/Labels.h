#pragma once

#include "words/Words.h"

#include <QString>

namespace pellucor {

class PageRecord;

// What the author, description and date labels show for an extracted page:
// at most 8, 10 and LongestLaidOut (1,000) characters, followed by ".." when
// cut.
QString authorLabelText(const QString& authorName);
QString descriptionLabelText(const QString& description);
QString dateLabelText(const QString& date);

// The three label texts, in the order author, description, date: their
// captions before any page has been cut.
struct LabelTexts
{
    QString author = words::AuthorCaption;
    QString description = words::DescriptionCaption;
    QString date = words::DateCaption;
};

LabelTexts labelTextsFor(const PageRecord& strData);

} // namespace pellucor
