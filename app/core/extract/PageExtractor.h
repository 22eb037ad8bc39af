#pragma once

#include "extract/Labels.h"
#include "extract/PageAddress.h"
#include "extract/PageRecord.h"
#include "files/DownloadName.h"
#include "net/GetBody.h"

#include <QString>

namespace pellucor {

class Transport;

// The fields of the page record that are shown and used: the author name, the
// description, the date and the addresses of the avatar, the poster and the video.
struct PageFields
{
    QString author;
    QString description;
    QString date;
    QString avatar;
    QString poster;
    QString video;
};

// How one extraction ended, and what the record and the labels hold after it.
struct ExtractionOutcome
{
    enum class Ending {
        Refused, // the address rule refused the address; nothing else happened
        // No page came, or an empty one, which is nothing fetched: nothing
        // was cut, the record is as the previous page left it.
        FetchFailed,
        Cut, // the page was cut into the record
    };

    Ending ending = Ending::Refused;
    int httpStatus = 0; // the answer's; 0 when none came
    QString error; // why no page came: the status line's reason, the transport's English detail after it
    PageFields fields;
    LabelTexts labels; // what the author, description and date labels show
    NameHint nameHint; // what names the video's file when it is downloaded
    QString status; // the status line's message at the end

    // The page named a video of its own. The record may still hold an earlier
    // page's video address (a field whose marker is missing keeps what the
    // previous page left), but that video is not this page's.
    bool gaveVideo = false;
    // The video this page named itself; empty when it named none.
    QString ownVideo() const { return gaveVideo ? fields.video : QString(); }

    bool wasCut() const { return ending == Ending::Cut; }
    // A page came (fetched, or read some other way) and was cut, whatever it held.
    bool pageCame() const { return wasCut(); }
};

// One extraction after another over one page record, as the window and the
// command line both perform them: the address rule, the fetch, what a failed
// fetch keeps, the cut, the label texts and the download name hint. Each
// extraction starts from the record the previous one left.
class PageExtractor
{
public:
    PageExtractor(Transport& transport, QString photoPagePrefix, FetchLimits limits = {});

    AddressVerdict checkAddress(const QString& address) const;
    // What is fetched, or opened in the browser, for an accepted address: the
    // link inside the text, read as a browser reads it.
    QString pageAddress(const QString& address) const;

    // The address rule, then fetchAndCut.
    ExtractionOutcome extract(const QString& address);
    // Fetches an accepted address (its pageAddress) into the record
    // and cuts it. A failed fetch, or an empty page, leaves the record and the
    // labels as they were.
    ExtractionOutcome fetchAndCut(const QString& address);
    // As fetchAndCut, for the result of a fetch made elsewhere.
    ExtractionOutcome cut(const Result<FetchedPage, FetchError>& page);
    // Cuts a page text read some other way, as a fetched page is cut.
    ExtractionOutcome cutText(const QString& pageText);
    // A page that could not be had, for a reason of the caller's: `reason` in
    // the status line's words, `error` in English. Nothing is cut: the previous
    // page stands, its video included, but this extraction gave no video.
    ExtractionOutcome pageNotHad(const QString& reason, const QString& error);

    // The page record, slots 0 to 50.
    const PageRecord& strData() const { return m_strData; }
    PageFields fields() const;
    LabelTexts labels() const { return m_labels; }
    NameHint nameHint() const;

private:
    ExtractionOutcome outcome(ExtractionOutcome::Ending ending, int httpStatus) const;

    Transport& m_transport;
    QString m_photoPagePrefix;
    FetchLimits m_limits;
    PageRecord m_strData;
    LabelTexts m_labels;
    QString m_video; // the video the page last cut named itself
};

} // namespace pellucor
