#include "extract/Labels.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString shortened(const QString& text, qsizetype keep)
{
    if (text.size() <= keep)
        return text;
    // Half a surrogate pair is no character and not valid text anywhere it goes:
    // the label ends before the pair instead.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.first(keep) + u".."_s;
}

QString authorLabelText(const QString& authorName)
{
    return shortened(authorName, 8);
}

QString descriptionLabelText(const QString& description)
{
    return description.isEmpty() ? u"该视频暂无描述"_s : shortened(description, 10);
}

QString dateLabelText(const QString& date)
{
    // A page may hold a date of any length; drawn whole, a long one blocks the
    // window on every repaint.
    return shortened(date, 32);
}

QString authorLabelCaption()
{
    return u"用户名"_s;
}

QString descriptionLabelCaption()
{
    return u"描述"_s;
}

QString dateLabelCaption()
{
    return u"日期"_s;
}

QString extractionDoneStatus()
{
    return u"视频提取完毕.."_s;
}

QString extractionFailedStatus(const QString& why)
{
    return u"视频提取失败: "_s + why;
}

QString extractionNoVideoStatus(int httpStatus)
{
    // An error page names no video; the status says more than that it has none.
    const bool errorAnswer = httpStatus > 0 && (httpStatus < 200 || httpStatus > 299);
    return u"视频提取失败: "_s + (errorAnswer ? u"服务器返回 %1"_s.arg(httpStatus) : u"页面中没有视频"_s);
}

} // namespace pellucor

#include "extract/PageRecord.h"

namespace pellucor {

LabelTexts labelTextsFor(const PageRecord& strData)
{
    return {authorLabelText(strData.text(PageRecord::AuthorName)),
            descriptionLabelText(strData.text(PageRecord::Description)),
            dateLabelText(strData.text(PageRecord::Date))};
}

} // namespace pellucor
