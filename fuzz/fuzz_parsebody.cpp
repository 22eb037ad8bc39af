// fuzz_parsebody: two pages cut in turn into one page record, as two
// extractions in a row, so that the second cut works on blocks the first left
// over another page's text. Page one is the input up to its first NUL, or its
// first half when there is none; page two is the rest.

#include "extract/PageRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace pellucor;
using S = PageRecord::Slot;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

bool hasOuterSpace(QStringView s)
{
    return !s.isEmpty() && (s.front() == u' ' || s.back() == u' ');
}

// A block cut from `source` after `marker` ends before the marker's next
// occurrence, so it never holds the marker itself, and lies in the source.
void checkCut(QStringView block, QStringView source, QStringView marker)
{
    if (!source.contains(marker))
        return;
    require(!block.contains(marker));
    require(source.contains(block));
}

void checkRecord(const PageRecord& record, const QString& page, const QString& earlier)
{
    // The cut reads the page and never changes it.
    require(record.view(S::PageText) == page);

    // Every block is a range over one of the pages, whichever it was cut from.
    for (int slot = S::AuthorBlock; slot <= S::VideoBlock; slot += 2) {
        const QStringView block = record.view(slot);
        require(record.text(slot) == block);
        require(page.contains(block) || earlier.contains(block));
    }

    checkCut(record.view(S::AuthorBlock), page, PageMarker::Author);
    checkCut(record.view(S::DateBlock), page, PageMarker::Date);
    checkCut(record.view(S::AvatarBlock), record.view(S::AuthorBlock), PageMarker::Avatar);
    checkCut(record.view(S::PosterBlock), page, PageMarker::Poster);
    checkCut(record.view(S::VideoBlock), record.view(S::PosterBlock), PageMarker::Video);
    if (record.view(S::AuthorBlock).contains(u':'))
        require(record.view(S::DescriptionBlock).startsWith(u':')
                && record.view(S::AuthorBlock).endsWith(record.view(S::DescriptionBlock)));

    // Each field is free of what its step takes out.
    require(!record.view(S::AuthorName).contains(u':'));
    const QStringView description = record.view(S::Description);
    require(!description.contains(u'<') && !description.contains(u':') && !hasOuterSpace(description));
    const QStringView date = record.view(S::Date);
    require(!date.contains(u'<') && !hasOuterSpace(date));
    const QStringView avatar = record.view(S::AvatarAddress);
    require(!avatar.contains(u'"') && !avatar.contains(u'>'));
    require(!record.view(S::PosterAddress).contains(u'"'));
    require(!record.view(S::VideoAddress).contains(u'"'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype cut = input.indexOf('\0');
    const qsizetype restFrom = cut < 0 ? input.size() / 2 : cut + 1;
    if (cut < 0)
        cut = input.size() / 2;
    const QString one = QString::fromUtf8(input.first(cut));
    const QString two = QString::fromUtf8(input.sliced(restFrom));

    PageRecord record;
    record.setText(S::PageText, one);
    ParseBody(record);
    checkRecord(record, one, one);
    record.setText(S::PageText, two);
    ParseBody(record);
    checkRecord(record, two, one);
    return 0;
}
