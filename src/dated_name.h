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

// The new name: stem, stamp and extension joined.
std::string ComposeName(const NameParts& parts, const std::string& stamp);

// True when |name| is what ComposeName makes of |parts| with some stamp.
bool IsDatedFormOf(std::string_view name, const NameParts& parts);

#endif  // STEMPIX_DATED_NAME_H_
