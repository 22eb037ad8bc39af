#include "extract/PageRecord.h"

#include "text/TextSearch.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

const PageRecord::Entry& PageRecord::entry(int slot) const
{
    Q_ASSERT(slot >= 0 && slot < SlotCount);
    return m_slots[static_cast<std::size_t>(slot)];
}

QStringView PageRecord::view(int slot) const
{
    const Entry& e = entry(slot);
    return QStringView(e.base).mid(e.from, e.length);
}

QString PageRecord::text(int slot) const
{
    const Entry& e = entry(slot);
    if (e.from == 0 && e.length == e.base.size())
        return e.base;
    return e.base.mid(e.from, e.length);
}

void PageRecord::setText(int slot, const QString& text)
{
    Q_ASSERT(slot >= 0 && slot < SlotCount);
    m_slots[static_cast<std::size_t>(slot)] = {text, 0, text.size()};
}

void PageRecord::setRange(int slot, int source, qsizetype from, qsizetype length)
{
    Entry cut = entry(source);
    Q_ASSERT(from >= 0 && length >= 0 && from + length <= cut.length);
    cut.from += from;
    cut.length = length;
    m_slots[static_cast<std::size_t>(slot)] = std::move(cut);
}

namespace {

// Slot `to` := the text of slot `from` after the first `marker`, up to its second
// occurrence or the end. Fails, leaving `to` alone, when the marker is missing.
void cutAfter(PageRecord& record, int to, int from, QStringView marker)
{
    const QStringView source = record.view(from);
    const qsizetype first = findText(source, marker);
    if (source.isEmpty() || first < 0)
        return;
    const qsizetype start = first + marker.size();
    qsizetype end = findText(source, marker, start);
    if (end < 0)
        end = source.size();
    record.setRange(to, from, start, end - start);
}

// Slot `to` := the text of slot `from` from the first `c` on. Fails when absent.
void tailFrom(PageRecord& record, int to, int from, QStringView c)
{
    const QStringView source = record.view(from);
    const qsizetype at = findText(source, c);
    if (at < 0)
        return;
    record.setRange(to, from, at, source.size() - at);
}

// The text up to and including the first character of the first `c`; empty
// when `c` does not occur.
QString headThrough(QStringView source, QStringView c)
{
    const qsizetype at = findText(source, c);
    return at < 0 ? QString() : source.first(at + 1).toString();
}

QString trimSpaces(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == u' ')
        ++begin;
    while (end > begin && s[end - 1] == u' ')
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

void ParseBody(PageRecord& strData)
{
    using S = PageRecord::Slot;

    cutAfter(strData, S::AuthorBlock, S::PageText, PageMarker::Author);
    strData.setText(S::AuthorName,
                    headThrough(strData.view(S::AuthorBlock), u":").remove(u':').remove(u"<span>"_s).remove(u"\r\n"_s));

    tailFrom(strData, S::DescriptionBlock, S::AuthorBlock, u":");
    strData.setText(S::Description,
                    trimSpaces(headThrough(strData.view(S::DescriptionBlock), u"</span>").remove(u'<').remove(u':')));

    cutAfter(strData, S::DateBlock, S::PageText, PageMarker::Date);
    strData.setText(S::Date, trimSpaces(headThrough(strData.view(S::DateBlock), u"<").remove(u'<')));

    cutAfter(strData, S::AvatarBlock, S::AuthorBlock, PageMarker::Avatar);
    strData.setText(S::AvatarAddress, headThrough(strData.view(S::AvatarBlock), u">").remove(u'"').remove(u'>'));

    cutAfter(strData, S::PosterBlock, S::PageText, PageMarker::Poster);
    strData.setText(S::PosterAddress, headThrough(strData.view(S::PosterBlock), u"\"").remove(u'"'));

    cutAfter(strData, S::VideoBlock, S::PosterBlock, PageMarker::Video);
    strData.setText(S::VideoAddress, headThrough(strData.view(S::VideoBlock), u"\"").remove(u'"'));
}

bool pageHasOwnVideo(const PageRecord& strData)
{
    using S = PageRecord::Slot;
    // The poster block is this page's only when the page holds the poster
    // marker; the video marker is looked for in that block alone.
    return findText(strData.view(S::PageText), PageMarker::Poster) >= 0
        && findText(strData.view(S::PosterBlock), PageMarker::Video) >= 0 && !strData.isEmpty(S::VideoAddress);
}

} // namespace pellucor
