/*
 * Maps each failure kind to a text from words, adding the system's or transport's detail where the
 * kind has one. downloadFailureText hands its fetch and file cases to the two other functions,
 * telling a fetch in the download context.
 */
#include "words/FailureText.h"

#include "downloads/ByteSizes.h"
#include "words/Words.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// What failed, then the reason the system gave.
QString withSystemReason(const QString& what, const FileError& error)
{
    return what + u": "_s + error.detail;
}

} // namespace

QString fetchFailureText(FetchError::Kind kind, FetchContext context)
{
    const bool page = context == FetchContext::Page;
    switch (kind) {
    case FetchError::Kind::InvalidAddress:
        // For a download, an invalid address here, like an oversized answer below, reads as a bad
        // response.
        return page ? words::InvalidAddress : words::BadResponse;
    case FetchError::Kind::NoConnection:
        return words::NoConnection;
    case FetchError::Kind::NoResponse:
        return words::NoResponse;
    case FetchError::Kind::TooLarge:
        return page ? words::PageTooLarge : words::BadResponse;
    case FetchError::Kind::Incomplete:
        return page ? words::PageIncomplete : words::ConnectionCut;
    case FetchError::Kind::BadRedirect:
        return page ? words::BadRedirect : words::RedirectedAway;
    case FetchError::Kind::BadResponse:
        return words::BadResponse;
    }
    // Reached only by a value outside the enum's cases.
    return words::BadResponse;
}

QString fileFailureText(const FileError& error)
{
    switch (error.kind) {
    case FileError::Kind::NameUnusable:
        // The path itself is the message, before the system's reason.
        return withSystemReason(error.path, error);
    case FileError::Kind::CannotCreatePart:
        return withSystemReason(words::CannotCreatePart.arg(error.path), error);
    case FileError::Kind::PartNamesTaken:
        return words::PartNamesTaken.arg(error.path);
    case FileError::Kind::NoFreeName:
        // NoFreeName takes the error's path and then its name.
        return words::NoFreeName.arg(error.path, error.name);
    case FileError::Kind::CannotEmptyPart:
        return withSystemReason(words::CannotEmptyPart.arg(error.path), error);
    case FileError::Kind::CannotAppendPart:
        return withSystemReason(words::CannotAppendPart.arg(error.path), error);
    case FileError::Kind::CannotWrite:
        return withSystemReason(words::CannotWrite, error);
    case FileError::Kind::PartReplaced:
        return words::PartReplaced.arg(error.path);
    case FileError::Kind::CannotSaveAs:
        return withSystemReason(words::CannotSaveAs.arg(error.path), error);
    case FileError::Kind::CannotRecord:
        // CannotRecord has no words of its own: its detail alone is returned.
        break;
    }
    return error.detail;
}

QString downloadFailureText(const DownloadError& error)
{
    using Kind = DownloadError::Kind;
    switch (error.kind) {
    case Kind::NotDownloadable:
        return words::NotDownloadable;
    case Kind::Fetch:
        // The fetch's reason, then the transport's own detail in parentheses.
        return words::WithDetail.arg(fetchFailureText(error.fetch.kind, FetchContext::Download), error.fetch.detail);
    case Kind::StalledSilent:
        // The period's count fills the seconds in StalledSilent's text.
        return words::StalledSilent.arg(QString::number(error.period.count()));
    case Kind::StalledSlow:
        return words::StalledSlow.arg(QString::number(error.period.count()), formatBytes(error.least));
    case Kind::ServerAnswered:
        // With no detail only the status is shown; otherwise the detail follows it in parentheses.
        return error.detail.isEmpty() ? words::ServerAnswered.arg(error.status)
                                      : words::ServerAnsweredWithReason.arg(error.status).arg(error.detail);
    case Kind::NoFileSent:
        return words::NoFileSent.arg(error.status);
    case Kind::OnlyPartOfTheFile:
        return words::OnlyPartOfTheFile;
    case Kind::EncodedFile:
        return words::EncodedFile.arg(error.detail);
    case Kind::WebPageNotVideo:
        return words::WebPageNotVideo;
    case Kind::NothingSent:
        return words::NothingSent;
    case Kind::ConnectionCut:
        // Received and total fill %1 and %2 in turn.
        return words::ConnectionCutAt.arg(error.received).arg(error.total);
    case Kind::File:
        return fileFailureText(error.file);
    }
    // As at the end of fetchFailureText, only a value outside the enum reaches here.
    return words::NothingSent;
}

} // namespace pellucor
