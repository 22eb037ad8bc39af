/*
 * Turns one source's extraction into a JSON object and prints it: outcomeLine builds the object,
 * addRecord may extend it with the page record, and printLine writes the finished object to
 * standard output.
 */
#include "cli/CliOutput.h"

#include "extract/PageExtractor.h"
#include "process/StandardStreams.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

JsonObjectText outcomeLine(const QString& source, const ExtractionOutcome& outcome)
{
    JsonObjectText line;
    line.insert("source"_L1, source);
    // A refusal carries only the source and the status text under "refused"; no fetch fields
    // follow it.
    if (outcome.ending == ExtractionOutcome::Ending::Refused) {
        line.insert("refused"_L1, outcome.status);
        return line;
    }
    line.insert("fetched"_L1, outcome.pageCame());
    if (!outcome.pageCame())
        line.insert("error"_L1, outcome.error);
    // An HTTP status of zero or less is left out of the line.
    if (outcome.httpStatus > 0)
        line.insert("status"_L1, outcome.httpStatus);
    line.insert("status_line"_L1, outcome.status);
    const PageFields& f = outcome.fields;
    line.insert("author"_L1, f.author);
    line.insert("description"_L1, f.description);
    line.insert("date"_L1, f.date);
    line.insert("avatar"_L1, f.avatar);
    line.insert("poster"_L1, f.poster);
    line.insert("video"_L1, f.video);
    // "video" is the record's, which keeps an earlier page's video when this
    // page names none: a script needs to know which it is.
    line.insert("own_video"_L1, outcome.gaveVideo);
    // The labels go out as an array in the order author, description, date.
    const QString labels[] = {outcome.labels.author, outcome.labels.description, outcome.labels.date};
    line.insert("labels"_L1, labels);
    return line;
}

void addRecord(JsonObjectText& line, const PageRecord& strData)
{
    // One entry for each slot, indexed from 0 up to VideoAddress inclusive.
    std::array<QString, PageRecord::VideoAddress + 1> record;
    for (int slot = 0; slot <= PageRecord::VideoAddress; ++slot)
        record[slot] = strData.text(slot);
    line.insert("record"_L1, record);
}

bool printLine(const JsonObjectText& line)
{
    return writeFully(stdout, line.toJson('\n'));
}

} // namespace pellucor
