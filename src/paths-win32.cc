#include "paths-win32.h"

#include "path_syntax.h"
#include "utf16-win32.h"

std::optional<std::wstring> FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD size = GetFullPathNameW(path.c_str(), MAX_PATH, full.data(), nullptr);
  if (size >= MAX_PATH) {
    full.resize(size);
    size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  }
  if (size == 0 || size >= full.size()) return std::nullopt;
  full.resize(size);
  return full;
}

std::wstring VerbatimPath(const std::wstring& full) {
  if (full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\.\\")) return L"\\\\?\\" + full.substr(4);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring SystemPath(const std::wstring& path) {
  const auto verbatim = [](std::wstring_view p) {
    return p.starts_with(L"\\\\?\\") || p.starts_with(L"\\\\.\\");
  };
  if (verbatim(path)) return path;
  const std::optional<std::wstring> full = FullPath(path);
  if (!full || full->size() < MAX_PATH) return path;
  if (verbatim(*full)) return path;  // a device
  return VerbatimPath(*full);
}

bool NamesADevice(std::string_view name) {
  if (IsVerbatimName(name)) return false;
  // In the device form a path may go on within the device: \\.\C:\a.txt
  // is a file on the drive, \\.\C: and \\.\NUL are devices.
  if (name.starts_with("\\\\.\\")) {
    const std::string_view rest = name.substr(4);
    const std::size_t separator = rest.find_first_of("\\/");
    return separator == rest.npos ||
           rest.find_first_not_of("\\/", separator) == rest.npos;
  }
  // Which names are devices differs between versions (Windows 11 no longer
  // takes "nul.txt" for NUL): the system itself says so, as it gives a
  // device's full path as \\.\NAME.
  const std::optional<std::wstring> wide = Utf16(name);
  if (!wide || wide->empty()) return false;
  const std::optional<std::wstring> full = FullPath(*wide);
  return full && full->starts_with(L"\\\\.\\");
}

Identity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh,
                  info.nFileIndexLow};
}

std::optional<Identity> IdentityOf(const std::wstring& path, Links links) {
  // No access asked for: no sharing mode of another program refuses this.
  const HANDLE handle = CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS |
          (links == Links::kTheLinkItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return IdentityFrom(info);
}
