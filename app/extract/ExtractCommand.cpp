/*
 * Carries out the 提取 command on a window seen only through the Window interface. CheckPageAddress
 * runs the extractor's address rule on the address box text and shows any refusal in the status
 * line. run then disables the button, shows the poster and fetches and cuts the page. It shows
 * labels, poster and avatar only when the page was cut, then restores the button and sets the
 * status.
 */
#include "extract/ExtractCommand.h"

#include "extract/PageExtractor.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

ExtractCommand::ExtractCommand(PageExtractor& extractor, Window& window)
    : m_extractor(extractor)
    , m_window(window)
{
}

bool ExtractCommand::CheckPageAddress()
{
    const AddressVerdict verdict = m_extractor.checkAddress(m_window.pageAddressText());
    if (!verdict)
        m_window.setStatus(verdict.message);
    return verdict.accepted;
}

void ExtractCommand::run()
{
    if (!CheckPageAddress())
        return;
    m_window.setExtractEnabled(false);
    m_window.setStatus(u"正在提取视频,请稍等..."_s);
    m_window.showPosterForExtraction();

    // Other handlers run while the page arrives; what they change of the
    // window, the steps below set again.
    const ExtractionOutcome outcome = m_extractor.fetchAndCut(m_window.pageAddressText());
    if (outcome.wasCut()) {
        m_window.showLabels(outcome.labels);
        m_window.showPoster(outcome.fields.poster);
        m_window.showAvatar(outcome.fields.avatar);
    }
    // Re-enabled on every ending, cut or not, so a failed fetch leaves the button usable.
    m_window.setExtractEnabled(true);
    m_window.extractionEnded();
    m_window.setStatus(outcome.status);
}

} // namespace pellucor
