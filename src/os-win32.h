// Parts of the Windows layer that tests reach directly.
#ifndef STEMPIX_OS_WIN32_H_
#define STEMPIX_OS_WIN32_H_

#include <optional>
#include <string>
#include <string_view>

#include "os.h"

// |text| in the code page |code_page|, only when every character has an
// exact form there: no best-fit look-alike, no default character.
std::optional<std::string> ToCodePageExactly(std::wstring_view text,
                                             unsigned code_page);

// True when the last element of |name| is a device name such as CON or
// LPT1, with or without an extension.
bool NamesADevice(std::string_view name);

#endif  // STEMPIX_OS_WIN32_H_
