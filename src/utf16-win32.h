// Names and texts between the program's UTF-8 and the system's UTF-16 or
// code pages.
#ifndef STEMPIX_UTF16_WIN32_H_
#define STEMPIX_UTF16_WIN32_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// |text| from UTF-8 in UTF-16; nothing when it is not valid UTF-8.
std::optional<std::wstring> Utf16(std::string_view text);

// |text| in the code page |code_page|, converted with |flags|; nothing when
// the system refuses it.
std::optional<std::string> Narrow(std::wstring_view text, UINT code_page,
                                  DWORD flags);

// |text| in UTF-8; nothing when it holds a lone surrogate, which has no
// form there.
std::optional<std::string> ToUtf8Exactly(std::wstring_view text);

#endif  // STEMPIX_UTF16_WIN32_H_
