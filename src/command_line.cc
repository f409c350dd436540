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
