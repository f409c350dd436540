// Reading stempix's command line.
#ifndef STEMPIX_COMMAND_LINE_H_
#define STEMPIX_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

// Splits a raw command line as one string, the way Windows hands it over:
// arguments are separated by runs of bytes up to and including the blank,
// a double-quoted stretch may hold such bytes, and the quotes are dropped.
// A backslash is an ordinary byte. The program's own name is the first entry.
std::vector<std::string> SplitCommandLine(std::string_view line);

// True for "/time" in any mix of ASCII capitals and small letters.
bool IsTimeOption(std::string_view argument);

#endif  // STEMPIX_COMMAND_LINE_H_
