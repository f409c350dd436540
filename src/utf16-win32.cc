#include "utf16-win32.h"

std::optional<std::wstring> Utf16(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                       text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length,
                      wide.data(), size);
  return wide;
}

std::optional<std::string> Narrow(std::wstring_view text, UINT code_page,
                                  DWORD flags) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(code_page, flags, text.data(), length,
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

std::optional<std::string> ToUtf8Exactly(std::wstring_view text) {
  // UTF-8 has a form for every character; the flag refuses lone surrogates,
  // which are none.
  return Narrow(text, CP_UTF8, WC_ERR_INVALID_CHARS);
}
