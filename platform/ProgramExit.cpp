/*
 * Ends the process immediately with status 0, without running exit handlers.
 */
#include "platform/ProgramExit.h"

#include <cstdio>
#include <cstdlib>

namespace pellucor {

void ProcessExit::endNow()
{
    // _Exit need not flush C streams, so buffered output is written here first.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace pellucor
