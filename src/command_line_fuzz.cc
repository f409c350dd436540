// A libFuzzer target for the command-line reader: any bytes are a raw
// Windows command line, and what the reader makes of it (the arguments,
// their separators, the backslash-quote marks and the decision) is checked
// against a plain model of its rules. A mismatch aborts with the line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line.h"
#include "path_syntax.h"
#include "raw_command_line.h"

namespace {

[[noreturn]] void Fail(std::string_view what, std::string_view line) {
  std::fprintf(stderr, "command line reader: %.*s\nline: [%.*s]\n",
               static_cast<int>(what.size()), what.data(),
               static_cast<int>(line.size()), line.data());
  std::abort();
}

void Expect(bool holds, std::string_view what, std::string_view line) {
  if (!holds) Fail(what, line);
}

bool Separates(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The rules as a reader would state them, one character at a time: quotes
// toggle a quoted stretch and are dropped, characters up to the blank end an
// argument outside one, and a backslash-quote marks its argument when the
// quote closes a stretch that the argument goes on after, or when the line
// ends inside an open quote (then every backslash-quote but a last
// character does).
struct ModelArgument {
  std::string text, separator;
  bool closing_mark = false;  // a backslash-quote that closed, text after
  bool any_mark = false;      // any backslash-quote but the line's last
};

std::vector<ModelArgument> Model(std::string_view line, bool& open_at_end) {
  std::vector<ModelArgument> arguments;
  bool quoted = false;
  bool in_argument = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (!quoted && Separates(c)) {
      if (in_argument) arguments.back().separator += c;
      if (i + 1 < line.size() && !Separates(line[i + 1])) in_argument = false;
      continue;
    }
    if (!in_argument) {
      arguments.emplace_back();
      in_argument = true;
    }
    ModelArgument& argument = arguments.back();
    if (c != '"') {
      argument.text += c;
      continue;
    }
    quoted = !quoted;
    const bool backslash = i > 0 && line[i - 1] == '\\';
    const bool last = i + 1 == line.size();
    if (!backslash || last) continue;
    argument.any_mark = true;
    if (!quoted && !Separates(line[i + 1])) argument.closing_mark = true;
  }
  open_at_end = quoted;
  return arguments;
}

CommandLine AsCommandLine(const std::vector<RawArgument<char>>& raw) {
  CommandLine line;
  for (const RawArgument<char>& argument : raw)
    line.push_back({.text = argument.text,
                    .separator = argument.separator,
                    .exact = true,
                    .escaped_quote = argument.escaped_quote,
                    .before = argument.before});
  return line;
}

void CheckSplit(std::string_view line,
                const std::vector<RawArgument<char>>& split) {
  bool open_at_end = false;
  const std::vector<ModelArgument> model = Model(line, open_at_end);
  Expect(split.size() == model.size(), "argument count", line);
  for (std::size_t i = 0; i < split.size(); ++i) {
    Expect(split[i].text == model[i].text, "argument text", line);
    Expect(split[i].separator == model[i].separator, "separator", line);
    const bool marked =
        model[i].closing_mark || (open_at_end && model[i].any_mark);
    Expect(split[i].escaped_quote == marked, "backslash-quote mark", line);
    // Every argument but the last is followed by a separator.
    Expect(i + 1 == split.size() || !split[i].separator.empty(),
           "arguments without a separator", line);
  }
}

void CheckReading(std::string_view line, const CommandLine& arguments,
                  const NameRules& rules) {
  const auto reading = ReadCommandLine(arguments, rules);
  if (arguments.empty()) {
    Expect(std::holds_alternative<Usage>(reading), "usage", line);
    return;
  }
  Expect(!std::holds_alternative<Usage>(reading), "usage with arguments", line);
  const bool option_first = IsTimeOption(arguments[0].text);
  const std::size_t at = option_first ? 1 : 0;
  if (at == arguments.size()) {
    const Refusal* refusal = std::get_if<Refusal>(&reading);
    Expect(refusal && refusal->why == Refused::kMissingName, "missing name",
           line);
    return;
  }
  const Argument& name = arguments[at];
  const bool other_separator =
      name.separator.find_first_not_of(" \t") != std::string::npos;
  const std::string& before = at == 0 ? name.before : arguments[0].separator;
  const bool other_before =
      before.find_first_not_of(" \t") != std::string::npos;
  // A * or ? where the rules say that no shell expanded it: anywhere but in
  // the ? of a leading \\?\ or \??\, and but in a request for help.
  std::string_view rest = name.text;
  if (rest.starts_with("\\\\?\\") || rest.starts_with("\\??\\"))
    rest.remove_prefix(4);
  const bool wildcard = !rules.unexpanded_wildcards.empty() &&
                        !LooksLikeHelpRequest(name.text) &&
                        rest.find_first_of("*?") != std::string_view::npos;
  if (const Refusal* refusal = std::get_if<Refusal>(&reading)) {
    Expect(refusal->name == name.text, "refused name", line);
    switch (refusal->why) {
      case Refused::kEscapedQuote:
        Expect(name.escaped_quote, "refused without a backslash-quote", line);
        return;
      case Refused::kControlSeparator:
        Expect(!name.escaped_quote && other_separator,
               "refused without a control separator", line);
        return;
      case Refused::kControlBefore:
        Expect(!name.escaped_quote && !other_separator && other_before,
               "refused without a control character before", line);
        return;
      case Refused::kWildcard:
        Expect(!name.escaped_quote && !other_separator && !other_before &&
                   wildcard,
               "refused without a wildcard", line);
        return;
      case Refused::kInexact:
      case Refused::kMissingName:
        Fail("refused for no reason", line);
    }
  }
  const Request* request = std::get_if<Request>(&reading);
  Expect(request != nullptr, "no request", line);
  Expect(!name.escaped_quote && !other_separator && !other_before && !wildcard,
         "taken despite a mark", line);
  Expect(request->name == name.text, "the name", line);
  const bool option_second =
      arguments.size() == 2 && IsTimeOption(arguments[1].text);
  Expect(request->with_time == (option_first || option_second), "the option",
         line);
  Expect(request->ignored.size() ==
             arguments.size() - (request->with_time ? 2 : 1),
         "ignored count", line);
  Expect(request->pieces.empty() || request->pieces.front() == name.text,
         "first piece", line);
  Expect(request->joins.size() + 1 <=
             std::max<std::size_t>(request->pieces.size(), 1),
         "more joins than pieces", line);
  // Pieces joined at a run of blanks and tabs are found as the name that
  // they were split from, where no piece but the first holds a delimiter
  // and none starts with a blank of its own.
  if (request->pieces.size() < 2) return;
  std::string entry(request->pieces.front().substr(
      LastElementStart(request->pieces.front(), rules)));
  bool plain = true;
  for (std::size_t i = 1; i < request->pieces.size(); ++i) {
    const std::string& piece = request->pieces[i];
    plain = plain && !piece.empty() && piece.front() != ' ' &&
            piece.front() != '\t' &&
            piece.find_first_of(rules.element_delimiters) == std::string::npos;
    entry += " \t ";
    entry += piece;
  }
  if (plain)
    Expect(JoinedAtBlanks(entry, request->pieces, rules).has_value(),
           "joined at blanks", line);
  Expect(!JoinedAtBlanks(request->pieces.front(), request->pieces, rules)
              .has_value(),
         "the first piece alone taken for the whole", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string_view rest = line.substr(ArgumentsStart(line));
  const std::vector<RawArgument<char>> split = SplitArguments(rest);
  CheckSplit(rest, split);
  const CommandLine arguments = AsCommandLine(split);
  CheckReading(line, arguments, kWindowsNameRules);
  CheckReading(line, arguments, kPosixNameRules);
  return 0;
}
