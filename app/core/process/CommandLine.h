#pragma once

#include <QByteArray>

#include <string_view>

namespace pellucor {

// The status a program ends with when its command line makes no sense
// (sysexits.h's EX_USAGE), before it has done anything.
inline constexpr int ExitUsage = 64;

// One word of a program's command line, declared once: what its parser reads
// and what its --help says, from which the man page is made. A program's table
// of these, with what each option does beside it, is the one list of its options.
struct CommandOption
{
    // "--download"; or a word read by its place rather than by name, which the
    // help explains among the options: "ADDRESS", "-", "--".
    std::string_view name;
    char letter = 0; // the short name's letter; 0: none
    std::string_view value = {}; // what its value is called ("DIR"); empty: it takes none
    // What it does, in UTF-8, broken into lines ('\n') that fit beside the
    // option's column.
    std::string_view help = {};

    constexpr bool takesValue() const { return !value.empty(); }
};

// The option's name and what its value is called, as a usage line writes them:
// "--page FILE".
QByteArray usageWords(const CommandOption& option);

// Adds `option`'s entry to `help` in the layout help2man reads as a tagged
// paragraph: "  -d, --download DIR  what it does...", its words from the
// 23rd column, on the line after when the names leave less than two blanks.
void appendOptionHelp(QByteArray& help, const CommandOption& option);

// Says "PROGRAM: WHY" and then `usage` on stderr; the status the program then
// ends with.
int usageError(const char* program, std::string_view why, std::string_view usage);

} // namespace pellucor
