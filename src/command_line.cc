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

std::size_t UsedArguments(std::size_t count) {
  return count == 2 ? 2 : count > 0 ? 1 : 0;
}

std::optional<Request> ReadRequest(const std::vector<std::string>& arguments,
                                   const NameRules& rules) {
  if (arguments.empty()) return std::nullopt;
  Request request;
  request.name = arguments[0];
  request.with_time =
      UsedArguments(arguments.size()) == 2 && IsTimeOption(arguments[1]);
  // A trailing separator lets only a directory be renamed, as with mv.
  request.means_directory =
      WithoutTrailingSeparators(request.name, rules).size() <
      request.name.size();
  return request;
}

std::vector<std::string> SplitNameCandidates(const CommandLine& line,
                                             const NameRules& rules) {
  std::size_t count = std::min(line.exact, line.arguments.size());
  if (count > 1 && IsTimeOption(line.arguments[count - 1])) --count;
  std::vector<std::string> names;
  // No split of a name gives an empty piece.
  if (count == 0 || line.arguments[0].empty()) return names;
  std::string joined = line.arguments[0];
  // "a.txt ." is a.txt itself where trailing dots and blanks are dropped.
  const std::string first(AsResolved(joined, rules));
  for (std::size_t i = 1; i < count && !line.arguments[i].empty(); ++i) {
    joined += line.separators[i - 1];
    joined += line.arguments[i];
    if (AsResolved(joined, rules) != first) names.push_back(joined);
  }
  return names;
}
