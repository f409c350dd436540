// The operating system layer for Windows. Names are 8-bit text in the
// process's ANSI code page, which the manifest sets to UTF-8 where Windows
// honours that (Windows 10 1903 and later); then every name is carried
// exactly.

#include "os-win32.h"

#include <windows.h>

#include <algorithm>

#include "command_line.h"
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

// |text| from the code page |code_page| in UTF-16; nothing when it is not
// valid there.
std::optional<std::wstring> ToWide(std::string_view text, UINT code_page) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS,
                                       text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length,
                      wide.data(), size);
  return wide;
}

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte); }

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

}  // namespace

std::optional<std::string> ToCodePageExactly(std::wstring_view text,
                                             unsigned code_page) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* const used = utf8 ? nullptr : &used_default;
  const int size = WideCharToMultiByte(code_page, flags, text.data(), length,
                                       nullptr, 0, nullptr, used);
  if (size <= 0 || used_default) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size,
                      nullptr, used);
  // Only what comes back unchanged is exact.
  const std::optional<std::wstring> back = ToWide(bytes, code_page);
  if (used_default || !back || *back != text) return std::nullopt;
  return bytes;
}

bool NamesADevice(std::string_view name) {
  if (IsVerbatimName(name)) return false;
  const std::optional<std::wstring> wide =
      ToWide(name.substr(LastElementStart(name, HostNameRules())), CP_ACP);
  if (!wide) return false;
  std::wstring last = wide->substr(0, wide->find(L'.'));
  while (!last.empty() && last.back() == L' ') last.pop_back();
  for (wchar_t& c : last)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  static constexpr std::wstring_view kDevices[] = {
      L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  if (std::find(std::begin(kDevices), std::end(kDevices), last) !=
      std::end(kDevices))
    return true;
  // COM1 to COM9 and LPT1 to LPT9, and with the superscript digits that
  // Windows takes for 1, 2 and 3.
  return last.size() == 4 &&
         (last.starts_with(L"COM") || last.starts_with(L"LPT")) &&
         ((last[3] >= L'1' && last[3] <= L'9') || last[3] == L'\u00b9' ||
          last[3] == L'\u00b2' || last[3] == L'\u00b3');
}

void PrepareProcess() {
  // No "insert a disk" or similar boxes: failures come back as errors.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::optional<std::vector<std::string>> ProgramArguments(int, char**) {
  // Windows keeps the command line in UTF-16, and GetCommandLineA's bytes
  // map a character that the ANSI code page lacks to a look-alike: a
  // fullwidth quotation mark to '"', others to '\\' or ':'. Read the UTF-16
  // line and convert exactly what the run uses instead. The run-time
  // library's own argv follows other quoting rules (a backslash before a
  // quote escapes it), so the line is split here.
  const std::wstring_view line = GetCommandLineW();
  const std::vector<std::wstring> wide =
      SplitArguments(line.substr(ArgumentsStart(line)));
  // The program's own name and the arguments that the run ignores are never
  // converted: an exe in a folder whose name the code page lacks, or an
  // odd third argument, must not stop the run. They stay empty here.
  const std::size_t used = UsedArguments(wide.size());
  std::vector<std::string> arguments(wide.size());
  for (std::size_t i = 0; i < used; ++i) {
    std::optional<std::string> argument = ToCodePageExactly(wide[i], GetACP());
    if (!argument) return std::nullopt;
    arguments[i] = std::move(*argument);
  }
  return arguments;
}

std::optional<std::string> LongForm(std::string_view name) {
  const std::size_t start = LastElementStart(name, HostNameRules());
  const std::string_view last = name.substr(start);
  // Every short alias has a tilde; a wildcard would be expanded.
  if (last.find('~') == std::string_view::npos ||
      last.find_first_of("*?") != std::string_view::npos)
    return std::string(name);
  const std::optional<std::wstring> wide_name = ToWide(name, CP_ACP);
  const std::optional<std::wstring> wide_last = ToWide(last, CP_ACP);
  if (!wide_name || !wide_last) return std::string(name);
  WIN32_FIND_DATAW found;
  {
    const NamesAsGiven as_given;
    const HANDLE search = FindFirstFileW(wide_name->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::string(name);
    FindClose(search);
  }
  // Compared as the file system compares names: ordinally, ignoring case,
  // whatever the user's locale (a Turkish one tells I from i).
  const auto same = [](const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
  };
  if (!same(found.cAlternateFileName, wide_last->c_str()) ||
      same(found.cFileName, wide_last->c_str()))
    return std::string(name);
  // A long name that the code page cannot carry is refused, as a name typed
  // with its characters would be: stamping the alias would lose it.
  const std::optional<std::string> long_last =
      ToCodePageExactly(found.cFileName, GetACP());
  if (!long_last) return std::nullopt;
  return std::string(name.substr(0, start)) + *long_last;
}

NameRules HostNameRules() {
  NameRules rules = kWindowsNameRules;
  rules.is_lead_byte = IsLeadByte;
  return rules;
}

std::string ErrorCodeName(int) { return ""; }

// The manifest makes the code page UTF-8; where Windows ignores that, names
// are converted exactly into the code page, and a console shows them in
// UTF-16 whatever its own code page.
bool OutputTakesUtf8() { return true; }

std::optional<LocalTime> ReadLocalClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                   now.wMinute, now.wSecond, now.wMilliseconds};
}

RenameResult RenameNoReplace(const std::string& from, const std::string& to,
                             bool directory_only) {
  // Windows itself would drop a trailing separator and move a file all the
  // same: a name meant as a directory is checked first.
  const std::string_view entry =
      WithoutTrailingSeparators(from, HostNameRules());
  const NamesAsGiven as_given;
  if (directory_only) {
    const DWORD attributes = GetFileAttributesA(std::string(entry).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return {{OsError::kNotDirectory, ERROR_DIRECTORY}};
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when |to| exists.
  if (MoveFileExA(from.c_str(), to.c_str(), 0)) return {kOk};
  const DWORD error = GetLastError();
  if (NamesADevice(entry))
    return {{OsError::kDeviceName, static_cast<int>(error)}};
  return {FromWindowsError(error)};
}

// Nothing is held back here: the rename is one call, and Ctrl-C ends a
// console program before or after it.
void EndIfStopped() {}

OsStatus WriteStdout(std::string_view text) {
  return WriteAll(STD_OUTPUT_HANDLE, text);
}

void WriteStderr(std::string_view text) {
  // On a console the names appear as typed, whatever its code page.
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      GetConsoleMode(handle, &mode)) {
    const std::optional<std::wstring> wide = ToWide(text, CP_ACP);
    DWORD written = 0;
    if (wide &&
        WriteConsoleW(handle, wide->data(), static_cast<DWORD>(wide->size()),
                      &written, nullptr))
      return;
  }
  WriteAll(STD_ERROR_HANDLE, text);
}
