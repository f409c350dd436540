#include "wow64-win32.h"

#include "paths-win32.h"

bool RunsUnderWow64() {
  static const bool wow64 = [] {
    BOOL under = FALSE;
    return IsWow64Process(GetCurrentProcess(), &under) && under;
  }();
  return wow64;
}

std::wstring LookupPath(const std::wstring& path, bool* native) {
  std::wstring system_path = SystemPath(path);
  if (native) *native = false;
  if (!RunsUnderWow64()) return system_path;
  wchar_t windows[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return system_path;
  std::optional<std::wstring> through =
      ThroughSysnative(FullPath(system_path).value_or(system_path),
                       std::wstring_view(windows, length));
  if (!through) return system_path;
  if (native) *native = true;
  return std::move(*through);
}

std::optional<std::wstring> ThroughSysnative(std::wstring_view path,
                                             std::wstring_view windows) {
  const std::wstring_view verbatim = L"\\\\?\\";
  const std::size_t start = path.starts_with(verbatim) ? verbatim.size() : 0;
  const std::wstring prefix = std::wstring(windows) + L"\\Sysnative";
  const std::wstring_view head = path.substr(start, prefix.size());
  if (head.size() < prefix.size() ||
      CompareStringOrdinal(head.data(), static_cast<int>(head.size()),
                           prefix.data(), static_cast<int>(prefix.size()),
                           TRUE) != CSTR_EQUAL)
    return std::nullopt;
  const std::wstring_view rest = path.substr(start + prefix.size());
  if (!rest.empty() && rest.front() != L'\\') return std::nullopt;
  return std::wstring(path.substr(0, start)) + std::wstring(windows) +
         L"\\System32" + std::wstring(rest);
}
