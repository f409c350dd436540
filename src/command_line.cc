#include "command_line.h"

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
