#include "extract/ExtractCommand.h"

#include "words/Words.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

ExtractCommand::ExtractCommand(PageExtractor& extractor, QObject* parent)
    : QObject(parent)
    , m_extractor(extractor)
{
}

void ExtractCommand::run(const QString& addressText)
{
    const AddressVerdict verdict = m_extractor.checkAddress(addressText);
    if (!verdict) {
        emit statusChanged(verdict.error());
        return;
    }
    emit extractEnabledChanged(false);
    emit statusChanged(words::Extracting);
    emit started();

    // Other handlers run while the page arrives; what they change of the
    // window, the steps below set again.
    const ExtractionOutcome outcome = m_extractor.fetchAndCut(addressText);
    if (outcome.wasCut())
        emit pageCut(outcome);
    emit extractEnabledChanged(true);
    emit ended();
    emit statusChanged(outcome.status);
}

} // namespace pellucor
