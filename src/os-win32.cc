// The operating system layer for Windows. The program carries names in
// UTF-8, converted exactly from and to the UTF-16 that Windows keeps them
// in, and reaches the system through its wide functions: every name is
// carried exactly on every Windows, whatever its ANSI code page, and a path
// may be as long as the file system allows.

#include "os-win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <tuple>

#include "command_line.h"
#include "dated_name.h"
#include "os.h"

namespace {

OsStatus FromWindowsError(DWORD code) {
  const int number = static_cast<int>(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return {OsError::kNotFound, number};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return {OsError::kExists, number};
    case ERROR_ACCESS_DENIED:
      return {OsError::kAccessDenied, number};
    case ERROR_FILENAME_EXCED_RANGE:
      return {OsError::kNameTooLong, number};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return {OsError::kInvalidName, number};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {OsError::kBusy, number};
    case ERROR_WRITE_PROTECT:
      return {OsError::kReadOnly, number};
    case ERROR_NOT_SAME_DEVICE:
      return {OsError::kCrossDevice, number};
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return {OsError::kNotSupported, number};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {OsError::kNoSpace, number};
    default:
      return {OsError::kOther, number};
  }
}

// Why a write to an output failed: a closed output has reasons of its own.
OsStatus WriteError(DWORD code) {
  if (code == ERROR_INVALID_HANDLE || code == ERROR_BROKEN_PIPE ||
      code == ERROR_NO_DATA)
    return {OsError::kOutputClosed, static_cast<int>(code)};
  return FromWindowsError(code);
}

OsStatus WriteAll(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return WriteError(ERROR_INVALID_HANDLE);
  DWORD stalled_since = GetTickCount();
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr))
      return WriteError(GetLastError());
    if (written > 0) {
      text.remove_prefix(written);
      stalled_since = GetTickCount();
      continue;
    }
    // A pipe in no-wait mode that nobody reads takes nothing and reports
    // success: wait for room, but not for ever.
    if (GetTickCount() - stalled_since >=
        static_cast<DWORD>(kStalledWriteMilliseconds))
      return {OsError::kOutputStalled, 0};
    Sleep(10);
  }
  return kOk;
}

// |text| from UTF-8 in UTF-16; nothing when it is not valid UTF-8.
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

// |text| in the code page |code_page|, converted with |flags|; nothing when
// the system refuses it.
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

// |path| made absolute, as Windows resolves it (a device as \\.\NAME);
// nothing where it cannot be.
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

// |path| as the wide functions take it. One that Windows would find too long
// in its usual form (MAX_PATH) goes in its \\?\ form: absolute, as Windows
// itself resolves it, and \\?\UNC\ for a share. Others stay as they are, so
// that "report.txt." and device names keep their usual meaning.
std::wstring SystemPath(const std::wstring& path) {
  const auto verbatim = [](std::wstring_view p) {
    return p.starts_with(L"\\\\?\\") || p.starts_with(L"\\\\.\\");
  };
  if (verbatim(path)) return path;
  const std::optional<std::wstring> full = FullPath(path);
  if (!full || full->size() < MAX_PATH) return path;
  if (verbatim(*full)) return path;  // a device
  if (full->starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
  return L"\\\\?\\" + *full;
}

// On 64-bit Windows a 32-bit program's names under %windir%\System32 are
// redirected to %windir%\SysWOW64, so the name that the user gave could
// find or rename another file. While one of these lives, the program's own
// lookups and the rename name what the user named. It spans only those
// calls, so that no DLL is loaded without the redirection. Elsewhere
// (64-bit programs, 32-bit Windows) the call fails and nothing changes.
class NamesAsGiven {
 public:
  NamesAsGiven() : off_(Wow64DisableWow64FsRedirection(&saved_)) {}
  ~NamesAsGiven() {
    if (off_) Wow64RevertWow64FsRedirection(saved_);
  }
  NamesAsGiven(const NamesAsGiven&) = delete;
  NamesAsGiven& operator=(const NamesAsGiven&) = delete;

 private:
  PVOID saved_ = nullptr;
  BOOL off_;
};

// True for a 32-bit program on 64-bit Windows.
bool RunsUnderWow64() {
  static const bool wow64 = [] {
    BOOL under = FALSE;
    return IsWow64Process(GetCurrentProcess(), &under) && under;
  }();
  return wow64;
}

// |path| as the program's own lookups take it, with the redirection off
// (see NamesAsGiven). A 32-bit program reaches the native System32 under
// the name Sysnative, which only the redirection knows: such a path names
// the native entry by definition and goes as System32. |native| tells
// whether it did.
std::wstring LookupPath(const std::wstring& path, bool* native = nullptr) {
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

// Which entry a path names: its volume and its file index there.
using Identity = std::tuple<DWORD, DWORD, DWORD>;

// How IdentityOf treats a link or a junction at the path.
enum class Links { kTheLinkItself, kFollowed };

// The identity of the entry at |path|; nothing where none can be opened.
std::optional<Identity> IdentityOf(const std::wstring& path,
                                   Links links = Links::kTheLinkItself) {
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
  return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh,
                  info.nFileIndexLow};
}

// True when the process that started this one is the desktop's Explorer
// (kernel32's snapshot of the processes gives the parent and its image).
bool StartedByExplorer() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && parent == 0;
       more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  bool explorer = false;
  entry.dwSize = sizeof entry;
  for (BOOL more = parent != 0 && Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == parent) {
      explorer = CompareStringOrdinal(entry.szExeFile, -1, L"explorer.exe", -1,
                                      TRUE) == CSTR_EQUAL;
      break;
    }
  CloseHandle(snapshot);
  return explorer;
}

}  // namespace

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

std::optional<std::string> ToUtf8Exactly(std::wstring_view text) {
  // UTF-8 has a form for every character; the flag refuses lone surrogates,
  // which are none.
  return Narrow(text, CP_UTF8, WC_ERR_INVALID_CHARS);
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

void PrepareProcess() {
  // No "insert a disk" or similar boxes: failures come back as errors.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

CommandLine ProgramArguments(int, char**) {
  // Windows keeps the command line in UTF-16, and GetCommandLineA's bytes
  // map a character that the ANSI code page lacks to a look-alike: a
  // fullwidth quotation mark to '"', others to '\\' or ':'. Read the UTF-16
  // line and convert it exactly instead. The run-time library's own argv
  // follows other quoting rules (a backslash before a quote escapes it), so
  // the line is split here.
  const std::wstring_view whole = GetCommandLineW();
  CommandLine line;
  for (const RawArgument<wchar_t>& raw :
       SplitArguments(whole.substr(ArgumentsStart(whole)))) {
    // An argument may hold what UTF-8 cannot carry (a lone surrogate); the
    // program's own name, such as an exe in such a folder, is never
    // converted at all.
    std::optional<std::string> text = ToUtf8Exactly(raw.text);
    line.push_back(
        {.text = text ? std::move(*text) : std::string(),
         // Separators are control characters and blanks: ASCII.
         .separator = std::string(raw.separator.begin(), raw.separator.end()),
         .exact = text.has_value(),
         .escaped_quote = raw.escaped_quote,
         .before = std::string(raw.before.begin(), raw.before.end())});
  }
  return line;
}

bool EntryExists(const std::string& name) {
  const std::optional<std::wstring> wide = Utf16(name);
  if (!wide) return false;
  const std::wstring path = LookupPath(*wide);
  const NamesAsGiven as_given;
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> EntriesIn(const std::string& folder) {
  std::vector<std::string> names;
  const std::optional<std::wstring> wide = Utf16(folder + "*");
  if (!wide) return names;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = LookupPath(*wide);
  const NamesAsGiven as_given;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name with a lone surrogate cannot be one that was typed in UTF-8.
    if (std::optional<std::string> utf8 = ToUtf8Exactly(name))
      names.push_back(std::move(*utf8));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Renames here leave no hidden names behind.
std::vector<std::string> PrivateNamesOf(const std::string&) { return {}; }

std::optional<std::string> LookAlikeEntry(const std::string& name) {
  // Loaded from the system's own folder, and only on this rare path.
  using Normalize = int(WINAPI*)(NORM_FORM, LPCWSTR, int, LPWSTR, int);
  static const auto normalize =
      reinterpret_cast<Normalize>(reinterpret_cast<void*>(
          GetProcAddress(LoadLibraryExW(L"normaliz.dll", nullptr,
                                        LOAD_LIBRARY_SEARCH_SYSTEM32),
                         "NormalizeString")));
  const std::optional<std::wstring> wide = Utf16(name);
  if (!normalize || !wide || wide->empty()) return std::nullopt;
  for (const NORM_FORM form : {NormalizationC, NormalizationD}) {
    const int length = static_cast<int>(wide->size());
    int size = normalize(form, wide->data(), length, nullptr, 0);
    if (size <= 0) continue;
    std::wstring other(static_cast<std::size_t>(size), L'\0');
    size = normalize(form, wide->data(), length, other.data(), size);
    if (size <= 0) continue;
    other.resize(static_cast<std::size_t>(size));
    const std::optional<std::string> utf8 = ToUtf8Exactly(other);
    if (other != *wide && utf8 && EntryExists(*utf8)) return utf8;
  }
  return std::nullopt;
}

NameRules HostNameRules() { return kWindowsNameRules; }

std::string ErrorCodeName(int) { return ""; }

// Messages carry names in UTF-8; a console shows them in UTF-16, and other
// outputs get them in the ANSI code page (WriteStderr).
bool OutputTakesUtf8() { return true; }

std::optional<LocalTime> ReadLocalClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                   now.wMinute, now.wSecond, now.wMilliseconds};
}

// The entry is held open with no more access than a rename needs, and lets
// other programs read, write and delete it meanwhile.
struct EntryToRename::Held {
  HANDLE handle = INVALID_HANDLE_VALUE;
  OsStatus status = kOk;  // why the entry cannot be renamed
  // The folder that holds the entry, as the system names it from the
  // handle, ending in a backslash; empty where it gives none.
  std::wstring folder;
  ~Held() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

namespace {

// Opens the entry at |path| into |handle|; |directory_only| asks for a
// directory, |native| says that the path names the native view itself.
OsStatus Open(const std::wstring& path, bool directory_only, bool native,
              HANDLE& handle) {
  // A 32-bit caller under WOW64 (an installer, a 32-bit cmd or file
  // manager) sees the redirected view: if that holds another entry, or none,
  // under this name, the user may have meant another file than the one this
  // program sees.
  const bool compare = RunsUnderWow64() && !native;
  const std::optional<Identity> seen_redirected =
      compare ? IdentityOf(path) : std::nullopt;
  const NamesAsGiven as_given;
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
  if (compare && Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh,
                          info.nFileIndexLow} != seen_redirected)
    return {OsError::kOtherView, 0};
  if (directory_only && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {OsError::kNotDirectory, ERROR_DIRECTORY};
  return kOk;
}

// The held entry's own name, as the system gives it from the handle: the
// last element as its folder spells it (its case, and its long name where
// it was opened by its short alias), and the whole path. Where the system
// gives no path (some file systems of other makers), the last element from
// the name within the volume, and no path. Nothing where it names none.
struct OwnName {
  std::wstring last;
  std::wstring path;
};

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

// True when |given| is the short alias of the entry at |path|, as the
// program's own lookups see it: with the redirection off, so that a path
// in the native System32 stays there.
bool IsAliasOf(const std::wstring& given, const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search;
  {
    const NamesAsGiven as_given;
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

// True where the system gives the held entry's own name as |own|, |typed|
// without the blanks and dots at its end, though |typed| names the entry
// with them: Wine names the folder "dir " so, which Windows keeps before a
// separator ("dir \\"). Then |own_path| names another entry, or none; where
// it names the held one, the name typed led to it (a link "dir " to "dir").
bool EndDroppedFromOwnName(const std::wstring& own, const std::wstring& typed,
                           const std::wstring& own_path, HANDLE handle) {
  const std::size_t end = typed.find_last_not_of(L". ");
  if (end == std::wstring::npos || end + 1 == typed.size() ||
      !SameName(own, typed.substr(0, end + 1)))
    return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  const std::wstring path = LookupPath(own_path);
  const NamesAsGiven as_given;
  return IdentityOf(path) != Identity{info.dwVolumeSerialNumber,
                                      info.nFileIndexHigh, info.nFileIndexLow};
}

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
  if (full->starts_with(L"\\\\?\\"))
    resolved.open = *full;
  else if (full->starts_with(L"\\\\.\\"))
    resolved.open = L"\\\\?\\" + full->substr(4);
  else if (full->starts_with(L"\\\\"))
    resolved.open = L"\\\\?\\UNC\\" + full->substr(2);
  else
    resolved.open = L"\\\\?\\" + *full;
  return resolved;
}

// True when the folders at |a| and |b| are one, or where that cannot be
// learnt; links and junctions on the way are followed.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
  const std::wstring lookup_a = LookupPath(a), lookup_b = LookupPath(b);
  const NamesAsGiven as_given;
  const std::optional<Identity> one = IdentityOf(lookup_a, Links::kFollowed);
  const std::optional<Identity> other = IdentityOf(lookup_b, Links::kFollowed);
  return !one || !other || *one == *other;
}

}  // namespace

EntryToRename::EntryToRename(const std::string& name, bool directory_only)
    : name_(name), held_(std::make_unique<Held>()) {
  // Windows itself would drop a trailing separator and open a file all the
  // same: a name meant as a directory is checked on the entry.
  const NameRules rules = HostNameRules();
  const std::string_view given = WithoutTrailingSeparators(name_, rules);
  const std::string_view entry = AsResolved(given, rules);
  spelled_ = std::string(entry);
  const std::optional<std::wstring> wide = Utf16(name_);
  if (!wide) {
    held_->status = {OsError::kInvalidName, ERROR_NO_UNICODE_TRANSLATION};
    return;
  }
  if (NamesADevice(given)) {
    held_->status = {OsError::kDeviceName, 0};
    return;
  }
  const std::optional<Resolved> resolved = Resolve(*wide);
  if (!resolved) {
    held_->status = {OsError::kInvalidName, ERROR_INVALID_NAME};
    return;
  }
  const std::size_t start = LastElementStart(entry, rules);
  if (given.size() < name_.size()) {
    // The blanks before a separator stay: "dir \\" is "dir ".
    const std::optional<std::string> last = ToUtf8Exactly(resolved->last);
    if (last) spelled_ = std::string(entry.substr(0, start)) + *last;
  }
  // A data stream ("a.txt::$DATA", "a.txt:s") opens the file itself, which
  // the rename would then take; no name of an entry holds a colon.
  if (resolved->last.find(L':') != std::wstring::npos) {
    held_->status = {OsError::kNotTheEntryNamed, 0};
    return;
  }
  bool native = false;
  const std::wstring path = LookupPath(resolved->open, &native);
  held_->status = Open(path, directory_only, native, held_->handle);
  if (held_->status.error != OsError::kNone) return;

  // The entry held must be the one named: in the named folder, under the
  // name typed or its short alias. The system may have opened another one
  // by the name: a link's target where it follows links whatever it is
  // asked (Wine).
  const std::optional<OwnName> own = OwnNameOf(held_->handle);
  if (!own) return;
  if (!own->path.empty())
    held_->folder = own->path.substr(0, own->path.size() - own->last.size());
  const std::wstring own_path =
      own->path.empty() ? resolved->folder + own->last : own->path;
  if (!held_->folder.empty() && !SameFolder(held_->folder, resolved->folder)) {
    held_->status = {OsError::kNotTheEntryNamed, 0};
    return;
  }
  const bool end_dropped =
      EndDroppedFromOwnName(own->last, resolved->last, own_path, held_->handle);
  if (!SameName(own->last, resolved->last) && !end_dropped &&
      !IsAliasOf(resolved->last, own_path)) {
    held_->status = {OsError::kNotTheEntryNamed, 0};
    return;
  }
  // The spelling comes from the entry that is held, never from another one
  // that the name could also match. A long name with a lone surrogate has
  // no UTF-8 form: stamping its alias would lose it.
  const std::optional<std::string> spelled =
      ToUtf8Exactly(end_dropped ? resolved->last : own->last);
  if (!spelled) {
    spelled_.reset();
    return;
  }
  spelled_ = std::string(entry.substr(0, start)) + *spelled;
}

EntryToRename::~EntryToRename() = default;

RenameResult EntryToRename::RenameTo(const std::string& to) {
  if (held_->status.error != OsError::kNone) return {held_->status};
  const std::optional<std::wstring> last =
      Utf16(std::string_view(to).substr(LastElementStart(to, HostNameRules())));
  if (!last) return {{OsError::kInvalidName, ERROR_NO_UNICODE_TRANSLATION}};
  // An element holds 255 UTF-16 units at most; NTFS answers a longer one
  // as an invalid name, not as one too long.
  if (last->size() > 255)
    return {{OsError::kNameTooLong, ERROR_FILENAME_EXCED_RANGE}};
  // The system reads a name without a folder in the current one: the new
  // name goes with the folder that holds the entry, as the handle names it,
  // and only where it names none, with the folder that |to| names.
  std::wstring path = held_->folder + *last;
  if (held_->folder.empty()) {
    const std::optional<std::wstring> wide_to = Utf16(to);
    if (!wide_to)
      return {{OsError::kInvalidName, ERROR_NO_UNICODE_TRANSLATION}};
    path = FullPath(*wide_to).value_or(*wide_to);
  }
  const DWORD bytes = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;  // an entry of that name stops the rename
  rename->RootDirectory = nullptr;
  rename->FileNameLength = bytes;
  std::copy(path.begin(), path.end(), rename->FileName);
  // The new name is a path too, which the redirection would take to the
  // other view.
  const NamesAsGiven as_given;
  if (SetFileInformationByHandle(held_->handle, FileRenameInfo, rename,
                                 static_cast<DWORD>(buffer.size())))
    return {kOk};
  return {FromWindowsError(GetLastError())};
}

// Nothing is held back here: the rename is one call, and Ctrl-C ends a
// console program before or after it.
void EndIfTerminated() {}

OsStatus WriteStdout(std::string_view text) {
  return WriteAll(STD_OUTPUT_HANDLE, text);
}

void WriteStderr(std::string_view text) {
  // On a console the names appear as typed, whatever its code page.
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  const std::optional<std::wstring> wide = Utf16(text);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    if (wide &&
        WriteConsoleW(handle, wide->data(), static_cast<DWORD>(wide->size()),
                      &written, nullptr))
      return;
  }
  // A file or a pipe gets the ANSI code page, as from the system's own
  // programs: UTF-8 where the manifest's code page holds, else the
  // language's, in which a character it lacks shows as '?'.
  const UINT code_page = GetACP();
  const std::optional<std::string> bytes =
      code_page == CP_UTF8 || !wide
          ? std::nullopt
          : Narrow(*wide, code_page, WC_NO_BEST_FIT_CHARS);
  WriteAll(STD_ERROR_HANDLE, bytes ? *bytes : text);
}

ConsoleFacts ReadConsoleFacts() {
  ConsoleFacts facts;
  DWORD ids[2];
  facts.processes = GetConsoleProcessList(ids, 2);
  DWORD mode = 0;
  facts.input_is_console =
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  facts.errors_to_console =
      GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
  // A window started hidden, as scripts start helpers, is not seen; nor is
  // one in session 0, where services and the scheduled tasks that run
  // whether anyone is logged on or not run. (Asked of kernel32 alone: the
  // window functions would load user32 into every run.)
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  const bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) &&
                      startup.wShowWindow == SW_HIDE;
  DWORD session = 0;
  facts.window_shown = GetConsoleWindow() != nullptr && !hidden &&
                       ProcessIdToSessionId(GetCurrentProcessId(), &session) &&
                       session != 0;
  facts.started_by_explorer = facts.window_shown && StartedByExplorer();
  return facts;
}

void WaitForKey(std::string_view prompt) {
  WriteStderr(prompt);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Keys typed before the prompt do not count.
  FlushConsoleInputBuffer(input);
  const ULONGLONG until = GetTickCount64() + kKeyWaitSeconds * 1000ULL;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= until ||
        WaitForSingleObject(input, static_cast<DWORD>(until - now)) !=
            WAIT_OBJECT_0)
      break;
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  WriteStderr("\r\n");
}
