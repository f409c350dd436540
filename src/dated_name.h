// Where the stamp goes in a file name.
#ifndef STEMPIX_DATED_NAME_H_
#define STEMPIX_DATED_NAME_H_

#include <string>
#include <string_view>

#include "name_rules.h"

// A name cut in two: the extension is empty or starts at the last dot of the
// last element; the stem is everything before it.
struct NameParts {
  std::string stem;
  std::string extension;
};

NameParts SplitName(std::string_view name, const NameRules& rules);

// |name| without the separators at its end: "reports.d//" gives
// "reports.d". Trailing separators say that |name| means a directory; they
// are not part of the name to split.
std::string_view WithoutTrailingSeparators(std::string_view name,
                                           const NameRules& rules);

// True for a Windows name that goes to the file system as it stands
// (\\?\C:\...): no dot or blank is dropped from it, and it never
// names a device.
inline bool IsVerbatimName(std::string_view name) {
  return name.starts_with("\\\\?\\");
}

// |name| as the system resolves it, without the dots and blanks at its end
// where the system drops them (see NameRules).
std::string_view AsResolved(std::string_view name, const NameRules& rules);

// Where the last element of |name| begins: just after its last delimiter.
std::size_t LastElementStart(std::string_view name, const NameRules& rules);

// False when the last element of |name| is empty, "." or "..": such a name
// ends in a directory reference, not in an entry that can be renamed there.
bool NamesAnEntry(std::string_view name, const NameRules& rules);

// The new name: stem, stamp and extension joined.
std::string ComposeName(const NameParts& parts, const std::string& stamp);

// True when |name| is what ComposeName makes of |parts| with some stamp.
bool IsDatedFormOf(std::string_view name, const NameParts& parts);

#endif  // STEMPIX_DATED_NAME_H_
