#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace pellucor {

// The page record: 51 text slots, all empty until an extraction writes them.
//
// Slot 0 holds the fetched page; the odd slots 1 to 11 are blocks cut out of it
// (or out of an earlier page). A block is kept as a range over the page text it
// was cut from, which it shares, so cutting a large page copies nothing but the
// short fields.
class PageRecord
{
public:
    static constexpr int SlotCount = 51;

    enum Slot {
        PageText = 0,
        AuthorBlock = 1,
        AuthorName = 2,
        DescriptionBlock = 3,
        Description = 4,
        DateBlock = 5,
        Date = 6,
        AvatarBlock = 7,
        AvatarAddress = 8,
        PosterBlock = 9,
        PosterAddress = 10,
        VideoBlock = 11,
        VideoAddress = 12,
    };

    QString text(int slot) const;
    QStringView view(int slot) const;
    bool isEmpty(int slot) const { return view(slot).isEmpty(); }
    void setText(int slot, const QString& text);

    // Makes `slot` the range [from, from + length) of `source`'s text, sharing it.
    void setRange(int slot, int source, qsizetype from, qsizetype length);

    QString operator[](int slot) const { return text(slot); }

private:
    struct Entry
    {
        QString base;
        qsizetype from = 0;
        qsizetype length = 0;
    };
    const Entry& entry(int slot) const;
    std::array<Entry, SlotCount> m_slots;
};

// The texts the page is cut at, each searched exactly and case-sensitively.
namespace PageMarker {
inline constexpr QStringView Author = u"<div id=\"qqzone_web\">";
inline constexpr QStringView Date = u"white-space:nowrap;\">";
inline constexpr QStringView Avatar = u"<img src=\"";
inline constexpr QStringView Poster = u"poster=\"";
inline constexpr QStringView Video = u"src=\"";
} // namespace PageMarker

// Cuts the author, description, date, avatar, poster and video addresses out of
// the page text in slot 0 into slots 1 to 12. A step whose marker is missing
// leaves its slot as it was and the later steps work on that older value.
void ParseBody(PageRecord& strData);

// After ParseBody: whether the page in slot 0 named its own video, that is, a
// non-empty address behind a video marker behind the page's own poster marker.
// Otherwise slot 12 is empty or derived from what an earlier page left.
bool pageHasOwnVideo(const PageRecord& strData);

} // namespace pellucor
