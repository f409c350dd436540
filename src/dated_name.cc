#include "dated_name.h"

#include "stamp.h"

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// Position of the last byte of |name| that is a dot or an element
// delimiter.
std::size_t FindLastStop(std::string_view name, const NameRules& rules) {
  for (std::size_t i = name.size(); i-- > 0;)
    if (name[i] == '.' || rules.element_delimiters.find(name[i]) != kNotFound)
      return i;
  return kNotFound;
}

}  // namespace

NameParts SplitName(std::string_view name, const NameRules& rules) {
  const std::size_t stop = FindLastStop(name, rules);
  const std::size_t cut =
      stop != kNotFound && name[stop] == '.' ? stop : name.size();
  return {std::string(name.substr(0, cut)), std::string(name.substr(cut))};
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
