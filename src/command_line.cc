#include "command_line.h"

#include <algorithm>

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

}  // namespace

std::variant<Usage, Refusal, Request> ReadCommandLine(const CommandLine& line,
                                                      const NameRules& rules) {
  if (line.empty()) return Usage{};
  const bool option_first = IsOption(line[0]);
  const std::size_t at = option_first ? 1 : 0;
  if (at == line.size()) return Refusal{Why::kMissingName, {}};
  const Argument& name = line[at];
  // Only the first and the second argument are read: an ignored one may
  // hold what cannot be carried.
  if (!name.exact || (line.size() == 2 && !line[1].exact))
    return Refusal{Why::kInexact, {}};
  if (name.escaped_quote) return Refusal{Why::kEscapedQuote, name.text};
  // A control character ends an argument as a blank does, but no Windows
  // name holds one: what the caller named exists nowhere, and its first
  // piece may be another entry.
  if (name.separator.find_first_not_of(" \t") != std::string::npos)
    return Refusal{Why::kControlSeparator, name.text};
  Request request;
  request.name = name.text;
  request.with_time = option_first || (line.size() == 2 && IsOption(line[1]));
  request.ignored = line.size() - (request.with_time ? 2 : 1);
  // A trailing separator lets only a directory be renamed, as with mv.
  request.means_directory =
      WithoutTrailingSeparators(request.name, rules).size() <
      request.name.size();
  const std::size_t end = PiecesEnd(line, at);
  request.joins = Joins(line, at, end, rules);
  for (std::size_t i = at; i < end; ++i) request.pieces.push_back(line[i].text);
  return request;
}

bool JoinedAtBlanks(std::string_view entry,
                    const std::vector<std::string>& pieces,
                    const NameRules& rules) {
  std::string_view rest = entry;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    if (i == 0) {
      piece.remove_prefix(LastElementStart(piece, rules));
    } else {
      if (piece.find_first_of(rules.element_delimiters) != piece.npos)
        return false;
      const std::size_t run =
          std::min(rest.find_first_not_of(" \t"), rest.size());
      if (run == 0) return false;
      rest.remove_prefix(run);
    }
    if (!StartsWith(rest, piece, rules.ignores_case)) return false;
    rest.remove_prefix(piece.size());
    if (i > 0 && rest.empty()) return true;
  }
  return false;
}
