#include "extract/Labels.h"

#include "extract/PageRecord.h"
#include "text/TextCut.h"

namespace pellucor {

QString authorLabelText(const QString& authorName)
{
    return shortened(authorName, 8);
}

QString descriptionLabelText(const QString& description)
{
    return description.isEmpty() ? words::NoDescription : shortened(description, 10);
}

QString dateLabelText(const QString& date)
{
    // Shown whole as far as any text the window lays out: a page may hold a
    // date of any length, and drawn whole, a huge one blocks the window on
    // every repaint.
    return shortened(date, LongestLaidOut);
}

LabelTexts labelTextsFor(const PageRecord& strData)
{
    return {authorLabelText(strData.text(PageRecord::AuthorName)),
            descriptionLabelText(strData.text(PageRecord::Description)),
            dateLabelText(strData.text(PageRecord::Date))};
}

} // namespace pellucor
