// The entry that a name names, as Windows resolves it, and the checks that
// the entry held open is the one named.
#ifndef STEMPIX_ENTRY_WIN32_H_
#define STEMPIX_ENTRY_WIN32_H_

#include <windows.h>

#include <optional>
#include <string>

#include "os_status.h"

// The entry that a name names, as the system resolves the name.
struct Resolved {
  std::wstring folder;  // its folder's full path, ending in a backslash
  std::wstring last;    // its last element
  // The path to open it by: the name as given, or, where it ended in a
  // separator, its full path in the \\?\ form. Windows drops the blanks
  // at the end of a name, but not before a separator: "dir \\" is the
  // folder "dir ", which the name without the separator would miss.
  std::wstring open;
};

std::optional<Resolved> Resolve(const std::wstring& name);

// Opens the entry at |path| into |handle|; |directory_only| asks for a
// directory, |native| says that the path names the native view itself.
OsStatus OpenEntry(const std::wstring& path, bool directory_only, bool native,
                   HANDLE& handle);

// The held entry's own name, as the system gives it from the handle: the
// last element as its folder spells it (its case, and its long name where
// it was opened by its short alias), and the whole path. Where the system
// gives no path (some file systems of other makers), the last element from
// the name within the volume, and no path. Nothing where it names none.
struct OwnName {
  std::wstring last;
  std::wstring path;
};

std::optional<OwnName> OwnNameOf(HANDLE handle);

// True when |given| is the short alias of the entry at |path|, as the
// program's own lookups see it: with the redirection off, so that a path
// in the native System32 stays there.
bool IsAliasOf(const std::wstring& given, const std::wstring& path);

// True when |a| and |b| are one name to the system, whose names ignore case.
bool SameName(const std::wstring& a, const std::wstring& b);

// True where the system gives the held entry's own name as |own|, |typed|
// without the blanks and dots at its end, though |typed| names the entry
// with them: Wine names the folder "dir " so, which Windows keeps before a
// separator ("dir \\"). Then |own_path| names another entry, or none; where
// it names the held one, the name typed led to it (a link "dir " to "dir").
bool EndDroppedFromOwnName(const std::wstring& own, const std::wstring& typed,
                           const std::wstring& own_path, HANDLE handle);

// True when the folders at |a| and |b| are one, or where that cannot be
// learnt; links and junctions on the way are followed.
bool SameFolder(const std::wstring& a, const std::wstring& b);

#endif  // STEMPIX_ENTRY_WIN32_H_
