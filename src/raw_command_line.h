// Splitting a raw command line, as Windows hands it over, into arguments.
#ifndef STEMPIX_RAW_COMMAND_LINE_H_
#define STEMPIX_RAW_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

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
  // The characters that separate it from the next argument, or that end
  // the line after it.
  std::basic_string<Char> separator;
  // Other programs' rules read a backslash before a quote in it as a quote
  // in the name, and the line tells that they meant it so (see
  // SplitArguments).
  bool escaped_quote = false;
  // The first argument only: the characters before it, which separate it
  // from the program's name.
  std::basic_string<Char> before;
};

// Splits the arguments of a raw command line: they are separated by runs of
// characters up to and including the blank, a double-quoted stretch may
// hold such characters, and the quotes are dropped. A backslash is an
// ordinary character, also before a quote, as in "C:\My Files\" and in
// cmd's .\"My Files"\x.txt. Other programs (the C run-time's argv,
// Python, .NET, PowerShell 7.3) read a backslash before a quote as a quote
// in the argument: "a\"b.txt" is a"b.txt to them. Such a backslash-quote
// marks its argument where the line shows it was meant so: it closes a
// quoted stretch that the name goes on after ("a\"b.txt"), or the line
// ends inside an open quote that it leaves behind ("a\" b.txt", a\"b).
template <typename Char>
std::vector<RawArgument<Char>> SplitArguments(
    std::basic_string_view<Char> text) {
  const auto separates = [](Char c) {
    return static_cast<unsigned long>(c) <= static_cast<unsigned long>(' ') &&
           c >= Char(0);
  };
  std::vector<RawArgument<Char>> arguments;
  // Arguments with a backslash-quote that only an open quote at the end of
  // the line would give away.
  std::vector<std::size_t> suspects;
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size() && separates(text[i])) ++i;
  const std::size_t first = i;
  while (i < text.size()) {
    RawArgument<Char> argument;
    if (arguments.empty()) argument.before = text.substr(0, first);
    quoted = false;
    for (; i < text.size(); ++i) {
      if (text[i] == Char('"')) {
        quoted = !quoted;
        const bool last = i + 1 == text.size();
        if (i == 0 || text[i - 1] != Char('\\') || last) continue;
        if (!quoted && !separates(text[i + 1]))
          argument.escaped_quote = true;
        else
          suspects.push_back(arguments.size());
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
  if (quoted)
    for (const std::size_t index : suspects)
      arguments[index].escaped_quote = true;
  return arguments;
}

#endif  // STEMPIX_RAW_COMMAND_LINE_H_
