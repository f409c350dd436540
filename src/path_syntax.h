// The syntax of paths: where an element ends, what a name resolves to.
#ifndef STEMPIX_PATH_SYNTAX_H_
#define STEMPIX_PATH_SYNTAX_H_

#include <cstddef>
#include <string_view>

#include "name_rules.h"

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

#endif  // STEMPIX_PATH_SYNTAX_H_
