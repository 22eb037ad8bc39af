/*
 * Turns a page address into an ExtractionOutcome. extract checks the address, then fetchAndCut
 * fetches the page through the transport within the limits, and cut parses it into the extractor's
 * PageRecord, which is carried from one page to the next. cut clears the video first and stops
 * without parsing on a failed fetch or an empty page. outcome packs the record's current fields,
 * the labels, the name hint and a status line for whichever ending was reached.
 */
#include "extract/PageExtractor.h"

namespace pellucor {

PageExtractor::PageExtractor(Transport& transport, QString photoPagePrefix, FetchLimits limits)
    : m_transport(transport)
    , m_photoPagePrefix(std::move(photoPagePrefix))
    , m_limits(limits)
{
}

AddressVerdict PageExtractor::checkAddress(const QString& address) const
{
    return checkPageAddressText(address, m_photoPagePrefix);
}

ExtractionOutcome PageExtractor::extract(const QString& address)
{
    const AddressVerdict verdict = checkAddress(address);
    if (!verdict) {
        // A refusal fetches nothing; its status is the rule's message in place of the one outcome
        // picks.
        ExtractionOutcome refused = outcome(ExtractionOutcome::Ending::Refused, {});
        refused.status = verdict.message;
        return refused;
    }
    return fetchAndCut(address);
}

ExtractionOutcome PageExtractor::fetchAndCut(const QString& address)
{
    // The rule sees the address as typed, but the fetch gets it as a browser reads it.
    return cut(GetBody(m_transport, browserAddressText(address), m_limits));
}

ExtractionOutcome PageExtractor::cut(const FetchResult& page)
{
    // Whatever this page gives, no earlier page's video stands for it.
    m_video.clear();
    // A failed fetch cuts nothing: cutting the previous page again would
    // present it as this one.
    if (!page.ok)
        return outcome(ExtractionOutcome::Ending::FetchFailed, page);
    m_strData.setText(PageRecord::PageText, page.text);
    // Checked after storing, so an empty page still replaces the stored page text, though no field
    // is parsed from it.
    if (m_strData.isEmpty(PageRecord::PageText))
        return outcome(ExtractionOutcome::Ending::EmptyPage, page);
    ParseBody(m_strData);
    m_labels = labelTextsFor(m_strData);
    if (pageHasOwnVideo(m_strData))
        m_video = m_strData.text(PageRecord::VideoAddress);
    return outcome(ExtractionOutcome::Ending::Cut, page);
}

PageFields PageExtractor::fields() const
{
    return {m_strData.text(PageRecord::AuthorName),
            m_strData.text(PageRecord::Description),
            m_strData.text(PageRecord::Date),
            m_strData.text(PageRecord::AvatarAddress),
            m_strData.text(PageRecord::PosterAddress),
            m_strData.text(PageRecord::VideoAddress)};
}

NameHint PageExtractor::nameHint() const
{
    return {m_strData.text(PageRecord::Date),
            m_strData.text(PageRecord::AuthorName),
            m_strData.text(PageRecord::Description)};
}

ExtractionOutcome PageExtractor::outcome(ExtractionOutcome::Ending ending, const FetchResult& fetch) const
{
    ExtractionOutcome result;
    result.ending = ending;
    result.fetch = fetch;
    // The page text itself is not passed on in the outcome.
    result.fetch.text.clear();
    result.fields = fields();
    result.labels = m_labels;
    result.nameHint = nameHint();
    // On FetchFailed or EmptyPage the fields still hold the previous page's values, so gaveVideo,
    // not the fields, tells whether this page gave a video.
    result.gaveVideo = ending == ExtractionOutcome::Ending::Cut && !m_video.isEmpty();
    if (ending == ExtractionOutcome::Ending::FetchFailed)
        result.status = extractionFailedStatus(fetch.failure);
    else if (result.gaveVideo)
        result.status = extractionDoneStatus();
    else
        result.status = extractionNoVideoStatus(fetch.httpStatus);
    return result;
}

} // namespace pellucor
