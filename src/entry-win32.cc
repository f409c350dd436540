#include "entry-win32.h"

#include <vector>

#include "errors-win32.h"
#include "paths-win32.h"
#include "wow64-win32.h"

OsStatus OpenEntry(const std::wstring& path, bool directory_only, bool native,
                   HANDLE& handle) {
  // A 32-bit caller under WOW64 (an installer, a 32-bit cmd or file
  // manager) sees the redirected view: if that holds another entry, or none,
  // under this name, the user may have meant another file than the one this
  // program sees.
  const bool compare = RunsUnderWow64() && !native;
  const std::optional<Identity> seen_redirected =
      compare ? IdentityOf(path) : std::nullopt;
  const Wow64RedirectionOff as_given;
  handle = CreateFileW(
      path.c_str(), DELETE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (compare && IdentityOf(path) != seen_redirected)
      return {OsError::kOtherView, 0};
    return FromWindowsError(error);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info))
    return FromWindowsError(GetLastError());
  if (compare && IdentityFrom(info) != seen_redirected)
    return {OsError::kOtherView, 0};
  if (directory_only && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {OsError::kNotDirectory, ERROR_DIRECTORY};
  return kOk;
}

std::optional<OwnName> OwnNameOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) {
      path.clear();
      break;
    }
    if (size < path.size()) {
      path.resize(size);
      break;
    }
    path.resize(size);
  }
  if (path.empty()) {
    std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) +
                                      32768 * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!GetFileInformationByHandleEx(handle, FileNameInfo, info,
                                      static_cast<DWORD>(buffer.size())))
      return std::nullopt;
    const std::wstring_view within(info->FileName,
                                   info->FileNameLength / sizeof(wchar_t));
    const std::size_t slash = within.rfind(L'\\');
    if (slash == within.npos || slash + 1 == within.size()) return std::nullopt;
    return OwnName{std::wstring(within.substr(slash + 1)), {}};
  }
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos || slash + 1 == path.size())
    return std::nullopt;
  return OwnName{path.substr(slash + 1), std::move(path)};
}

bool IsAliasOf(const std::wstring& given, const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search;
  {
    const Wow64RedirectionOff as_given;
    search = FindFirstFileW(path.c_str(), &found);
  }
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return CompareStringOrdinal(found.cAlternateFileName, -1, given.c_str(), -1,
                              TRUE) == CSTR_EQUAL;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool EndDroppedFromOwnName(const std::wstring& own, const std::wstring& typed,
                           const std::wstring& own_path, HANDLE handle) {
  const std::size_t end = typed.find_last_not_of(L". ");
  if (end == std::wstring::npos || end + 1 == typed.size() ||
      !SameName(own, typed.substr(0, end + 1)))
    return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  const std::wstring path = LookupPath(own_path);
  const Wow64RedirectionOff as_given;
  return IdentityOf(path) != IdentityFrom(info);
}

std::optional<Resolved> Resolve(const std::wstring& name) {
  // A \\?\ name goes to the file system as it stands.
  std::optional<std::wstring> full =
      name.starts_with(L"\\\\?\\") ? name : FullPath(name);
  if (!full) return std::nullopt;
  const std::size_t end = full->find_last_not_of(L"\\/");
  if (end == std::wstring::npos) return std::nullopt;
  const bool separator_at_end = end + 1 < full->size();
  full->resize(end + 1);
  const std::size_t slash = full->rfind(L'\\');
  if (slash == std::wstring::npos) return std::nullopt;
  Resolved resolved{full->substr(0, slash + 1), full->substr(slash + 1), name};
  if (!separator_at_end) return resolved;
  resolved.open = VerbatimPath(*full);
  return resolved;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  const std::wstring lookup_a = LookupPath(a), lookup_b = LookupPath(b);
  const Wow64RedirectionOff as_given;
  const std::optional<Identity> one = IdentityOf(lookup_a, Links::kFollowed);
  const std::optional<Identity> other = IdentityOf(lookup_b, Links::kFollowed);
  return !one || !other || *one == *other;
}
