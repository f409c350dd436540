// Paths as Windows resolves them, and the entries they lead to.
#ifndef STEMPIX_PATHS_WIN32_H_
#define STEMPIX_PATHS_WIN32_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// |path| made absolute, as Windows resolves it (a device as \\.\NAME);
// nothing where it cannot be.
std::optional<std::wstring> FullPath(const std::wstring& path);

// |full|, a full path, in its \\?\ form, which goes to the file system as
// it stands: \\?\UNC\ for a share, and a device's \\.\ form as \\?\.
std::wstring VerbatimPath(const std::wstring& full);

// |path| as the wide functions take it. One that Windows would find too long
// in its usual form (MAX_PATH) goes in its \\?\ form: absolute, as Windows
// itself resolves it, and \\?\UNC\ for a share. Others stay as they are, so
// that "report.txt." and device names keep their usual meaning.
std::wstring SystemPath(const std::wstring& path);

// True when the last element of |name| is a device name such as CON or
// LPT1, with or without an extension.
bool NamesADevice(std::string_view name);

// Which entry a path names: its volume and its file index there.
using Identity = std::tuple<DWORD, DWORD, DWORD>;

// The identity of the entry that |info| describes.
Identity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info);

// How IdentityOf treats a link or a junction at the path.
enum class Links { kTheLinkItself, kFollowed };

// The identity of the entry at |path|; nothing where none can be opened.
std::optional<Identity> IdentityOf(const std::wstring& path,
                                   Links links = Links::kTheLinkItself);

#endif  // STEMPIX_PATHS_WIN32_H_
