#include "dated_name.h"

#include "stamp.h"

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// What ends the search for the last stop in a name.
enum class Stop { kDelimiter, kDotOrDelimiter };

// Position of the last byte of |name| that is an element delimiter, or with
// Stop::kDotOrDelimiter also a dot.
std::size_t FindLastStop(std::string_view name, const NameRules& rules,
                         Stop stop_at) {
  if (stop_at == Stop::kDelimiter)
    return name.find_last_of(rules.element_delimiters);
  for (std::size_t i = name.size(); i-- > 0;)
    if (name[i] == '.' || rules.element_delimiters.find(name[i]) != kNotFound)
      return i;
  return kNotFound;
}

// |name| without the bytes at its end that |drops| takes.
template <typename Drops>
std::string_view WithoutTrailing(std::string_view name, Drops drops) {
  std::size_t end = name.size();
  while (end > 0 && drops(name[end - 1])) --end;
  return name.substr(0, end);
}

}  // namespace

NameParts SplitName(std::string_view name, const NameRules& rules) {
  const std::size_t stop = FindLastStop(name, rules, Stop::kDotOrDelimiter);
  const std::size_t cut =
      stop != kNotFound && name[stop] == '.' ? stop : name.size();
  return {std::string(name.substr(0, cut)), std::string(name.substr(cut))};
}

std::string_view WithoutTrailingSeparators(std::string_view name,
                                           const NameRules& rules) {
  return WithoutTrailing(name, [&](char c) {
    return rules.directory_separators.find(c) != kNotFound;
  });
}

std::string_view AsResolved(std::string_view name, const NameRules& rules) {
  if (!rules.drops_trailing_dots_and_blanks || IsVerbatimName(name))
    return name;
  return WithoutTrailing(name, [](char c) { return c == '.' || c == ' '; });
}

std::size_t LastElementStart(std::string_view name, const NameRules& rules) {
  const std::size_t stop = FindLastStop(name, rules, Stop::kDelimiter);
  return stop == kNotFound ? 0 : stop + 1;
}

bool NamesAnEntry(std::string_view name, const NameRules& rules) {
  const std::string_view last = name.substr(LastElementStart(name, rules));
  return !last.empty() && last != "." && last != "..";
}

std::string ComposeName(const NameParts& parts, const std::string& stamp) {
  return parts.stem + stamp + parts.extension;
}

bool IsDatedFormOf(std::string_view name, const NameParts& parts) {
  return name.size() > parts.stem.size() + parts.extension.size() &&
         name.starts_with(parts.stem) && name.ends_with(parts.extension) &&
         IsStamp(name.substr(
             parts.stem.size(),
             name.size() - parts.stem.size() - parts.extension.size()));
}
