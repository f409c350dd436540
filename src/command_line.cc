#include "command_line.h"

#include <algorithm>

#include "path_syntax.h"

namespace {

// |byte| with the 26 ASCII capitals made small, every other byte as it is.
char AsciiLower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a')
                                    : byte;
}

}  // namespace

bool IsTimeOption(std::string_view argument) {
  constexpr std::string_view kOption = "/time";
  if (argument.size() != kOption.size()) return false;
  for (std::size_t i = 0; i < kOption.size(); ++i)
    if (AsciiLower(argument[i]) != kOption[i]) return false;
  return true;
}

namespace {

bool IsOption(const Argument& argument) {
  return argument.exact && IsTimeOption(argument.text);
}

// Where the pieces of a name at |at| end: a "/time" at the end is the
// option, and an empty argument or one that could not be carried ends them.
std::size_t PiecesEnd(const CommandLine& line, std::size_t at) {
  std::size_t end = line.size();
  if (end > at + 1 && IsOption(line[end - 1])) --end;
  // No split of a name gives an empty piece.
  if (line[at].text.empty()) return at;
  std::size_t i = at + 1;
  while (i < end && line[i].exact && !line[i].text.empty()) ++i;
  return i;
}

// The joins of the name at |at| with the arguments after it (see Request).
std::vector<std::string> Joins(const CommandLine& line, std::size_t at,
                               std::size_t end, const NameRules& rules) {
  std::vector<std::string> names;
  if (end == at) return names;
  std::string joined = line[at].text;
  // "a.txt ." is a.txt itself where trailing dots and blanks are dropped.
  const std::string first(AsResolved(joined, rules));
  for (std::size_t i = at + 1; i < end; ++i) {
    joined += line[i - 1].separator;
    joined += line[i].text;
    if (AsResolved(joined, rules) != first) names.push_back(joined);
  }
  return names;
}

// True when |text| starts with |prefix|, in either ASCII case if |fold|.
bool StartsWith(std::string_view text, std::string_view prefix, bool fold) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i], b = prefix[i];
    if (fold ? AsciiLower(a) != AsciiLower(b) : a != b) return false;
  }
  return true;
}

// True for a name with a wildcard that the shell handed over as typed
// ("*.jpg"): it names no file where no name can hold one. The ? of the
// \\?\ form and of the system's own \??\ is none, nor is that of "/?",
// which asks for help.
bool HoldsUnexpandedWildcard(std::string_view name, const NameRules& rules) {
  if (rules.unexpanded_wildcards.empty() || LooksLikeHelpRequest(name))
    return false;
  if (IsVerbatimName(name) || name.starts_with("\\??\\")) name.remove_prefix(4);
  return name.find_first_of(rules.unexpanded_wildcards) != name.npos;
}

}  // namespace

std::variant<Usage, Refusal, Request> ReadCommandLine(const CommandLine& line,
                                                      const NameRules& rules) {
  if (line.empty()) return Usage{};
  const bool option_first = IsOption(line[0]);
  const std::size_t at = option_first ? 1 : 0;
  if (at == line.size()) return Refusal{Refused::kMissingName, {}};
  const Argument& name = line[at];
  // Only the first and the second argument are read: an ignored one may
  // hold what cannot be carried.
  if (!name.exact || (line.size() == 2 && !line[1].exact))
    return Refusal{Refused::kInexact, {}};
  if (name.escaped_quote) return Refusal{Refused::kEscapedQuote, name.text};
  // A control character ends an argument as a blank does, but no Windows
  // name holds one: what the caller named exists nowhere, and its first
  // piece may be another entry.
  if (name.separator.find_first_not_of(" \t") != std::string::npos)
    return Refusal{Refused::kControlSeparator, name.text};
  const std::string& before = at == 0 ? name.before : line[0].separator;
  if (before.find_first_not_of(" \t") != std::string::npos)
    return Refusal{Refused::kControlBefore, name.text};
  if (HoldsUnexpandedWildcard(name.text, rules))
    return Refusal{Refused::kWildcard, name.text};
  Request request;
  request.name = name.text;
  request.with_time = option_first || (line.size() == 2 && IsOption(line[1]));
  const std::size_t used = request.with_time ? 2 : 1;
  for (std::size_t i = used; i < line.size(); ++i) {
    const Argument& argument = line[i];
    const Passed why = IsOption(argument) ? Passed::kOptionMisplaced
                       : argument.exact && LooksLikeTimeOption(argument.text)
                           ? Passed::kMisspeltOption
                           : Passed::kOneFilePerRun;
    request.ignored.push_back({argument, why});
  }
  // A trailing separator lets only a directory be renamed, as with mv.
  request.means_directory =
      WithoutTrailingSeparators(request.name, rules).size() <
      request.name.size();
  const std::size_t end = PiecesEnd(line, at);
  request.joins = Joins(line, at, end, rules);
  for (std::size_t i = at; i < end; ++i) request.pieces.push_back(line[i].text);
  return request;
}

std::optional<std::string> JoinedAtBlanks(
    std::string_view entry, const std::vector<std::string>& pieces,
    const NameRules& rules) {
  std::string_view rest = entry;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    // Where a later piece goes on past a separator, |entry| can only be a
    // folder on the name's path, and it must end there.
    std::size_t beyond = piece.npos;
    if (i == 0) {
      piece.remove_prefix(LastElementStart(piece, rules));
    } else {
      beyond = piece.find_first_of(rules.directory_separators);
      if (piece.find_first_of(rules.element_delimiters) < beyond)
        return std::nullopt;
      piece = piece.substr(0, beyond);
      const std::size_t run =
          std::min(rest.find_first_not_of(" \t"), rest.size());
      if (run == 0) return std::nullopt;
      rest.remove_prefix(run);
    }
    if (!StartsWith(rest, piece, rules.ignores_case)) return std::nullopt;
    rest.remove_prefix(piece.size());
    if (beyond != piece.npos) {
      if (!rest.empty()) return std::nullopt;
      std::string after = pieces[i].substr(beyond);
      for (std::size_t j = i + 1; j < pieces.size(); ++j)
        after += " " + pieces[j];
      return after;
    }
    if (i > 0 && rest.empty()) return std::string();
  }
  return std::nullopt;
}

namespace {

// How many dashes, or the one slash, start |argument| as they start options.
std::size_t OptionMark(std::string_view argument) {
  if (argument.starts_with("--")) return 2;
  return argument.starts_with('-') || argument.starts_with('/') ||
                 argument.starts_with('\\')
             ? 1
             : 0;
}

// |argument| after its option mark, ASCII letters made small.
std::string OptionWord(std::string_view argument) {
  std::string word;
  for (const char c : argument.substr(OptionMark(argument)))
    word += AsciiLower(c);
  return word;
}

}  // namespace

bool LooksLikeTimeOption(std::string_view argument) {
  return OptionWord(argument) == "time";
}

bool LooksLikeHelpRequest(std::string_view argument) {
  const std::string word = OptionWord(argument);
  return OptionMark(argument) > 0 &&
         (word == "help" || word == "h" || word == "?" || word == "hilfe");
}
