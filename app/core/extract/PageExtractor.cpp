#include "extract/PageExtractor.h"

#include "words/FailureText.h"
#include "words/Words.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

bool isErrorAnswer(int httpStatus)
{
    return httpStatus > 0 && !isSuccessStatus(httpStatus);
}

// Why a page that came gave no video: an error page names none, and its status
// says more than that it has none.
QString noVideoReason(int httpStatus)
{
    return isErrorAnswer(httpStatus) ? words::ServerAnswered.arg(httpStatus) : words::PageWithoutVideo;
}

} // namespace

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

QString PageExtractor::pageAddress(const QString& address) const
{
    return pageAddressText(address, m_photoPagePrefix);
}

ExtractionOutcome PageExtractor::extract(const QString& address)
{
    const AddressVerdict verdict = checkAddress(address);
    if (!verdict) {
        ExtractionOutcome refused = outcome(ExtractionOutcome::Ending::Refused, 0);
        refused.status = verdict.error();
        return refused;
    }
    return fetchAndCut(address);
}

ExtractionOutcome PageExtractor::fetchAndCut(const QString& address)
{
    return cut(GetBody(m_transport, pageAddress(address), m_limits));
}

ExtractionOutcome PageExtractor::cut(const Result<FetchedPage, FetchError>& fetched)
{
    // A failed fetch cuts nothing: cutting the previous page again would
    // present it as this one.
    if (!fetched) {
        const FetchError& error = fetched.error();
        ExtractionOutcome failed = pageNotHad(fetchFailureText(error.kind), error.detail);
        failed.httpStatus = error.httpStatus;
        return failed;
    }
    const FetchedPage& page = *fetched;
    // An empty answer brings nothing to cut or to show, so it is nothing
    // fetched: the page still shown stays, and its video with it.
    if (page.text.isEmpty()) {
        ExtractionOutcome empty
            = pageNotHad(isErrorAnswer(page.httpStatus) ? words::ServerAnswered.arg(page.httpStatus) : words::EmptyPage,
                         u"the page is empty"_s);
        empty.httpStatus = page.httpStatus;
        return empty;
    }
    // Whatever this page gives, no earlier page's video stands for it.
    m_video.clear();
    m_strData.setText(PageRecord::PageText, page.text);
    ParseBody(m_strData);
    m_labels = labelTextsFor(m_strData);
    if (pageHasOwnVideo(m_strData))
        m_video = m_strData.text(PageRecord::VideoAddress);
    return outcome(ExtractionOutcome::Ending::Cut, page.httpStatus);
}

ExtractionOutcome PageExtractor::cutText(const QString& pageText)
{
    return cut(FetchedPage{pageText, 0});
}

ExtractionOutcome PageExtractor::pageNotHad(const QString& reason, const QString& error)
{
    // The previous page stays shown, its labels and pictures, and so its video
    // stays usable; this extraction gave none of its own.
    ExtractionOutcome result = outcome(ExtractionOutcome::Ending::FetchFailed, 0);
    result.error = error.isEmpty() ? reason : words::WithDetail.arg(reason, error);
    result.status = words::ExtractionFailed.arg(reason);
    return result;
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

ExtractionOutcome PageExtractor::outcome(ExtractionOutcome::Ending ending, int httpStatus) const
{
    ExtractionOutcome result;
    result.ending = ending;
    result.httpStatus = httpStatus;
    result.fields = fields();
    result.labels = m_labels;
    result.nameHint = nameHint();
    result.gaveVideo = ending == ExtractionOutcome::Ending::Cut && !m_video.isEmpty();
    result.status = result.gaveVideo ? words::ExtractionDone : words::ExtractionFailed.arg(noVideoReason(httpStatus));
    return result;
}

} // namespace pellucor
