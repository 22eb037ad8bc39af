#include "process/CommandLine.h"

#include <cstdio>

namespace pellucor {

namespace {

// Where an option's words begin, and the most its names may take and still
// leave the two blanks that tell help2man where they end.
constexpr qsizetype HelpColumn = 22;

bool isLongName(std::string_view name)
{
    return name.size() > 2 && name.starts_with("--");
}

} // namespace

QByteArray usageWords(const CommandOption& option)
{
    QByteArray words(option.name.data(), qsizetype(option.name.size()));
    if (option.takesValue())
        words.append(' ').append(option.value.data(), qsizetype(option.value.size()));
    return words;
}

void appendOptionHelp(QByteArray& help, const CommandOption& option)
{
    const qsizetype start = help.size();
    help += "  ";
    if (option.letter != 0)
        help.append('-').append(option.letter).append(", ");
    else if (isLongName(option.name))
        help += "    "; // under the long names of the options that have a letter
    help += usageWords(option);
    const qsizetype namesWidth = help.size() - start;
    if (namesWidth + 2 <= HelpColumn)
        help.append(HelpColumn - namesWidth, ' ');
    else
        help.append('\n').append(HelpColumn, ' ');
    std::string_view words = option.help;
    for (std::size_t end = words.find('\n'); end != std::string_view::npos; end = words.find('\n')) {
        help.append(words.data(), qsizetype(end + 1)).append(HelpColumn, ' ');
        words.remove_prefix(end + 1);
    }
    help.append(words.data(), qsizetype(words.size())).append('\n');
}

int usageError(const char* program, std::string_view why, std::string_view usage)
{
    std::fprintf(stderr, "%s: %.*s\n%.*s", program, int(why.size()), why.data(), int(usage.size()), usage.data());
    return ExitUsage;
}

} // namespace pellucor
