#pragma once

#include <QByteArrayView>

#include <cstdio>

namespace pellucor {

// The first thing a program does, before anything opens a file: a closed
// standard input, output or error is opened on /dev/null, so that no file the
// program opens later (Qt's own, at start) is read or written as one of them.
// Input then reads as empty; output and error are opened read-only, so a write
// to them fails as it did on the closed descriptor. A reader that has gone away
// (a closed pipe) makes a write fail with EPIPE instead of ending the program.
void keepStandardStreams();

// Writes all of `bytes` to `stream` and flushes it. False when the write
// failed; errno then says why.
bool writeFully(std::FILE* stream, QByteArrayView bytes);

// Says "PROGRAM: write error: REASON" on stderr, as the core utilities do, for
// the errno of a failed write; the status the program then ends with.
int writeError(const char* program, int error);

} // namespace pellucor
