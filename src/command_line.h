// Reading stempix's command line.
#ifndef STEMPIX_COMMAND_LINE_H_
#define STEMPIX_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dated_name.h"

// Where the arguments begin in a raw command line as Windows hands it over
// (UTF-16 or 8-bit). The program's own name follows Windows' rule, not the
// arguments' one: it starts at the very first character and ends at the
// first blank or tab, or, when it starts with a double quote, at the closing
// quote. A line that starts with a blank so has an empty name, and
// "\"prog\"\"a b.txt\"" has the argument "a b.txt".
template <typename Char>
std::size_t ArgumentsStart(std::basic_string_view<Char> line) {
  if (!line.empty() && line.front() == Char('"')) {
    const std::size_t close = line.find(Char('"'), 1);
    return close == line.npos ? line.size() : close + 1;
  }
  std::size_t end = 0;
  while (end < line.size() && line[end] != Char(' ') && line[end] != Char('\t'))
    ++end;
  return end;
}

// Splits the arguments of a raw command line: they are separated by runs of
// characters up to and including the blank, a double-quoted stretch may
// hold such characters, and the quotes are dropped. A backslash is an
// ordinary character.
template <typename Char>
std::vector<std::basic_string<Char>> SplitArguments(
    std::basic_string_view<Char> text) {
  const auto separates = [](Char c) {
    return static_cast<unsigned long>(c) <= static_cast<unsigned long>(' ') &&
           c >= Char(0);
  };
  std::vector<std::basic_string<Char>> arguments;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && separates(text[i])) ++i;
    if (i == text.size()) return arguments;
    std::basic_string<Char> argument;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      if (text[i] == Char('"'))
        quoted = !quoted;
      else if (!quoted && separates(text[i]))
        break;
      else
        argument += text[i];
    }
    arguments.push_back(std::move(argument));
  }
}

// True for "/time" in any mix of ASCII capitals and small letters.
bool IsTimeOption(std::string_view argument);

// How many of |count| arguments a run uses: the name, and the second only
// when it is the last, as it may then be the option. The others are
// ignored, and need not even be read.
std::size_t UsedArguments(std::size_t count);

// What one run is asked to do.
struct Request {
  std::string name;              // the first argument, exactly as given
  bool with_time = false;        // "/time" is the one and only second one
  bool means_directory = false;  // |name| ends in a directory separator
};

// The request that |arguments| (those after the program's own name) make
// of a run; nothing when there are none, and the usage is due.
std::optional<Request> ReadRequest(const std::vector<std::string>& arguments,
                                   const NameRules& rules);

#endif  // STEMPIX_COMMAND_LINE_H_
