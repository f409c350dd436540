#include "path_syntax.h"

namespace {

// |name| without the bytes at its end that |drops| takes.
template <typename Drops>
std::string_view WithoutTrailing(std::string_view name, Drops drops) {
  std::size_t end = name.size();
  while (end > 0 && drops(name[end - 1])) --end;
  return name.substr(0, end);
}

}  // namespace

std::string_view WithoutTrailingSeparators(std::string_view name,
                                           const NameRules& rules) {
  return WithoutTrailing(name, [&](char c) {
    return rules.directory_separators.find(c) != std::string_view::npos;
  });
}

std::string_view AsResolved(std::string_view name, const NameRules& rules) {
  if (!rules.drops_trailing_dots_and_blanks || IsVerbatimName(name))
    return name;
  return WithoutTrailing(name, [](char c) { return c == '.' || c == ' '; });
}

std::size_t LastElementStart(std::string_view name, const NameRules& rules) {
  const std::size_t stop = name.find_last_of(rules.element_delimiters);
  return stop == std::string_view::npos ? 0 : stop + 1;
}

bool NamesAnEntry(std::string_view name, const NameRules& rules) {
  const std::string_view last = name.substr(LastElementStart(name, rules));
  return !last.empty() && last != "." && last != "..";
}
