#include "path_syntax.h"

#include <algorithm>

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
  // A plain loop: the library's search calls memchr once for every byte of
  // the name, which costs more than the rest of the run's own work.
  const auto delimits = [&](char c) {
    return std::any_of(rules.element_delimiters.begin(),
                       rules.element_delimiters.end(),
                       [c](char delimiter) { return c == delimiter; });
  };
  std::size_t start = name.size();
  while (start > 0 && !delimits(name[start - 1])) --start;
  return start;
}

bool NamesAnEntry(std::string_view name, const NameRules& rules) {
  const std::string_view last = name.substr(LastElementStart(name, rules));
  return !last.empty() && last != "." && last != "..";
}
