#pragma once

#include "text/JsonText.h"

#include <QString>

namespace pellucor {

class PageRecord;
struct ExtractionOutcome;

// The line printed for one source: what the extraction gave, or the refusal.
JsonObjectText outcomeLine(const QString& source, const ExtractionOutcome& outcome);
// Adds the page record's slots 0 to 12 to a line.
void addRecord(JsonObjectText& line, const PageRecord& strData);
// Prints a line as compact JSON in UTF-8, in whole characters, and flushes it
// out at once. False when it could not be written; errno then says why.
bool printLine(const JsonObjectText& line);

} // namespace pellucor
