// Reading stempix's command line.
#ifndef STEMPIX_COMMAND_LINE_H_
#define STEMPIX_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "argument.h"
#include "name_rules.h"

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

// True for "/time" in any mix of ASCII capitals and small letters.
bool IsTimeOption(std::string_view argument);

// The usage is due: the command line is empty.
struct Usage {};

// Why a command line is refused before anything is looked up.
enum class Why {
  kInexact,           // the name or the option cannot be carried exactly
  kEscapedQuote,      // the name came with another program's \" in it
  kControlSeparator,  // the name was ended by a control character, which
                      // no Windows name can hold: the caller named another
  kControlBefore,     // the same, for a control character just before the
                      // name
  kMissingName,       // "/time" without a name after it
};
struct Refusal {
  Why why;
  std::string name;  // the name as read, where there is one
};

// What one run is asked to do.
struct Request {
  std::string name;              // the name's argument, exactly as given
  bool with_time = false;        // "/time" came with it
  bool means_directory = false;  // |name| ends in a directory separator
  // The arguments that the run passes over, in their order: a run renames
  // one entry, and "/time" counts only where ReadCommandLine says.
  std::vector<Argument> ignored;
  // The names that an unquoted name with blanks was split into arguments
  // from: the name's argument joined with the next, with the next two, and
  // so on, each with what separated them. A "/time" at the end is the
  // option, never a part, and an empty argument or one that could not be
  // carried ends the pieces. A join that the system resolves to the name
  // itself is left out. Should one of them name an entry, the run would
  // rename another file than the one meant.
  std::vector<std::string> joins;
  // The pieces that the joins are made of, the name's argument first. A
  // shell or a script that rebuilt the line (PowerShell, "%1 %2") keeps no
  // run of blanks or tab that was in the name: see JoinedAtBlanks.
  std::vector<std::string> pieces;
};

// What a command line asks of a run. "/time" may stand right after the
// name, as the one and only second argument, or right before it, as a
// shortcut whose target ends in "/time" passes it with the file after it
// (Send To); a name can never be "/time" on Windows, where it means the
// drive's root entry "time".
std::variant<Usage, Refusal, Request> ReadCommandLine(const CommandLine& line,
                                                      const NameRules& rules);

// Whether |entry|, the last element of a name, is the last element of
// |pieces|[0] followed by the next one or more pieces, each after a run of
// blanks and tabs: a name that an unquoted name with such runs was split
// from. A piece may go on past a directory separator, where |entry| is a
// folder that the name leads through ("Mein  Ordner" for the pieces "Mein"
// and "Ordner\\Bericht.txt"). Where names ignore case, ASCII letters match
// in either case. Nothing when it is not; else what the name goes on with
// after |entry|: empty, or from that separator on, with the pieces after it
// each after one blank.
std::optional<std::string> JoinedAtBlanks(
    std::string_view entry, const std::vector<std::string>& pieces,
    const NameRules& rules);

// True for an argument that looks like a misspelt "/time": "-time",
// "--TIME", "time", "\\time".
bool LooksLikeTimeOption(std::string_view argument);

// True for an argument that looks like a request for help, as other
// programs take it: "--help", "-h", "/?", "/help".
bool LooksLikeHelpRequest(std::string_view argument);

#endif  // STEMPIX_COMMAND_LINE_H_
