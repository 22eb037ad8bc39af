#pragma once

namespace pellucor {

// Ends the program at once: no close request, no further event.
class ProgramExit
{
public:
    virtual ~ProgramExit() = default;
    virtual void endNow() = 0;
};

class ProcessExit : public ProgramExit
{
public:
    [[noreturn]] void endNow() override;
};

} // namespace pellucor
