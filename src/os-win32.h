// Parts of the Windows layer that tests reach directly.
#ifndef STEMPIX_OS_WIN32_H_
#define STEMPIX_OS_WIN32_H_

#include <optional>
#include <string>
#include <string_view>

#include "os.h"

// |text| in UTF-8; nothing when it holds a lone surrogate, which has no
// form there.
std::optional<std::string> ToUtf8Exactly(std::wstring_view text);

// True when the last element of |name| is a device name such as CON or
// LPT1, with or without an extension.
bool NamesADevice(std::string_view name);

#endif  // STEMPIX_OS_WIN32_H_
