#include "command_line.h"

#include <algorithm>

bool IsTimeOption(std::string_view argument) {
  constexpr std::string_view kOption = "/time";
  if (argument.size() != kOption.size()) return false;
  for (std::size_t i = 0; i < kOption.size(); ++i) {
    char byte = argument[i];
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    if (byte != kOption[i]) return false;
  }
  return true;
}

namespace {

bool IsOption(const Argument& argument) {
  return argument.exact && IsTimeOption(argument.text);
}

// The joins of the name at |at| with the arguments after it (see Request).
std::vector<std::string> Joins(const CommandLine& line, std::size_t at,
                               const NameRules& rules) {
  std::size_t end = line.size();
  if (end > at + 1 && IsOption(line[end - 1])) --end;
  std::vector<std::string> names;
  // No split of a name gives an empty piece.
  if (line[at].text.empty()) return names;
  std::string joined = line[at].text;
  // "a.txt ." is a.txt itself where trailing dots and blanks are dropped.
  const std::string first(AsResolved(joined, rules));
  for (std::size_t i = at + 1;
       i < end && line[i].exact && !line[i].text.empty(); ++i) {
    joined += line[i - 1].separator;
    joined += line[i].text;
    if (AsResolved(joined, rules) != first) names.push_back(joined);
  }
  return names;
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
  request.joins = Joins(line, at, rules);
  return request;
}
