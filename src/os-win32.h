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

// |path|, a full path under |windows| (the Windows folder), with the folder
// Sysnative under it named System32; nothing where it does not lead
// through Sysnative. A 32-bit program on 64-bit Windows reaches the native
// System32 by that name, which the program's own lookups, made without
// the redirection, do not know.
std::optional<std::wstring> ThroughSysnative(std::wstring_view path,
                                             std::wstring_view windows);

#endif  // STEMPIX_OS_WIN32_H_
