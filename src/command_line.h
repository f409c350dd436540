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

// One argument of a raw command line, its quotes dropped.
template <typename Char>
struct RawArgument {
  std::basic_string<Char> text;
  // The characters that separate it from the next argument.
  std::basic_string<Char> separator;
  // A backslash stands before a quote inside it, as in "a\"b.txt": other
  // programs' rules read that as a quote in the name, not as a backslash.
  bool escaped_quote = false;
};

// Splits the arguments of a raw command line: they are separated by runs of
// characters up to and including the blank, a double-quoted stretch may
// hold such characters, and the quotes are dropped. A backslash is an
// ordinary character, also before the quote that ends an argument, as in
// "C:\My Files\".
template <typename Char>
std::vector<RawArgument<Char>> SplitArguments(
    std::basic_string_view<Char> text) {
  const auto separates = [](Char c) {
    return static_cast<unsigned long>(c) <= static_cast<unsigned long>(' ') &&
           c >= Char(0);
  };
  std::vector<RawArgument<Char>> arguments;
  std::size_t i = 0;
  while (i < text.size() && separates(text[i])) ++i;
  while (i < text.size()) {
    RawArgument<Char> argument;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      if (text[i] == Char('"')) {
        quoted = !quoted;
        const bool ends =
            i + 1 == text.size() || (!quoted && separates(text[i + 1]));
        if (i > 0 && text[i - 1] == Char('\\') && !ends)
          argument.escaped_quote = true;
      } else if (!quoted && separates(text[i])) {
        break;
      } else {
        argument.text += text[i];
      }
    }
    const std::size_t end = i;
    while (i < text.size() && separates(text[i])) ++i;
    argument.separator = text.substr(end, i - end);
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

// True for "/time" in any mix of ASCII capitals and small letters.
bool IsTimeOption(std::string_view argument);

// How many of |count| arguments a run uses: the name, and the second only
// when it is the last, as it may then be the option. The others are
// ignored, and need not even be read.
std::size_t UsedArguments(std::size_t count);

// The arguments after the program's own name, as the system hands them over.
struct CommandLine {
  // Exactly as given: no wildcard expanded, no character changed.
  std::vector<std::string> arguments;
  // separators[i] stood between arguments[i] and arguments[i + 1]: the
  // characters typed where the system keeps the raw line (Windows), else
  // one blank.
  std::vector<std::string> separators;
  // How many arguments, from the first, are carried exactly. An argument
  // that the run ignores may hold what cannot be carried; it is then empty,
  // and so are all after it.
  std::size_t exact = 0;
  // The first argument held a backslash before a quote inside it (see
  // RawArgument), so it is not the name that the caller meant.
  bool name_has_escaped_quote = false;
};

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

// The names that an unquoted name with blanks was split into arguments
// from: the first argument joined with the next, with the next two, and so
// on, each with what separated them. A "/time" at the end is the option,
// never a part, and an empty argument ends the pieces. A join that the
// system resolves to the first argument itself is left out. Should one of
// them name an entry, the run would rename another file than the one meant.
std::vector<std::string> SplitNameCandidates(const CommandLine& line,
                                             const NameRules& rules);

#endif  // STEMPIX_COMMAND_LINE_H_
