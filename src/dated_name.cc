#include "dated_name.h"

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// What ends the search for the last stop in a name.
enum class Stop { kDelimiter, kDotOrDelimiter };

// Calls |visit(position, length)| for each character of |name|: one byte,
// or two for a double-byte character, whose second byte is then never taken
// for a dot or a delimiter.
template <typename Visit>
void ForEachCharacter(std::string_view name, const NameRules& rules,
                      Visit visit) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (rules.is_lead_byte && rules.is_lead_byte(byte) && i + 1 < name.size())
      visit(i++, 2);
    else
      visit(i, 1);
  }
}

// Position of the last byte of |name| that is an element delimiter, or with
// Stop::kDotOrDelimiter also a dot.
std::size_t FindLastStop(std::string_view name, const NameRules& rules,
                         Stop stop_at) {
  const bool dot_counts = stop_at == Stop::kDotOrDelimiter;
  std::size_t last = kNotFound;
  ForEachCharacter(name, rules, [&](std::size_t i, std::size_t length) {
    if (length == 1 && ((dot_counts && name[i] == '.') ||
                        rules.element_delimiters.find(name[i]) != kNotFound))
      last = i;
  });
  return last;
}

// |name| without the single-byte characters at its end that |drops| takes.
template <typename Drops>
std::string_view WithoutTrailing(std::string_view name, const NameRules& rules,
                                 Drops drops) {
  std::size_t end = 0;  // just after the last character that stays
  ForEachCharacter(name, rules, [&](std::size_t i, std::size_t length) {
    if (length == 2 || !drops(name[i])) end = i + length;
  });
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
  return WithoutTrailing(name, rules, [&](char c) {
    return rules.directory_separators.find(c) != kNotFound;
  });
}

std::string_view AsResolved(std::string_view name, const NameRules& rules) {
  if (!rules.drops_trailing_dots_and_blanks || IsVerbatimName(name))
    return name;
  return WithoutTrailing(name, rules,
                         [](char c) { return c == '.' || c == ' '; });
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
