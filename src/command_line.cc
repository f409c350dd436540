#include "command_line.h"

namespace {

bool IsSeparator(char byte) { return static_cast<unsigned char>(byte) <= ' '; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i == line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      if (line[i] == '"')
        quoted = !quoted;
      else if (!quoted && IsSeparator(line[i]))
        break;
      else
        argument += line[i];
    }
    arguments.push_back(std::move(argument));
  }
}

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
