// The operating system layer for Windows. The program carries names in
// UTF-8, converted exactly from and to the UTF-16 that Windows keeps them
// in, and reaches the system through its wide functions: every name is
// carried exactly on every Windows, whatever its ANSI code page, and a path
// may be as long as the file system allows.

#include <windows.h>

#include <algorithm>

#include "console-win32.h"
#include "entry-win32.h"
#include "errors-win32.h"
#include "os.h"
#include "path_syntax.h"
#include "paths-win32.h"
#include "raw_command_line.h"
#include "utf16-win32.h"
#include "wow64-win32.h"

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
  const Wow64RedirectionOff as_given;
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> EntriesIn(const std::string& folder) {
  std::vector<std::string> names;
  const std::optional<std::wstring> wide = Utf16(folder + "*");
  if (!wide) return names;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = LookupPath(*wide);
  const Wow64RedirectionOff as_given;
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

// Renames here leave no private names behind.
std::optional<KilledRun> LeftByAKilledRun(const std::string&) {
  return std::nullopt;
}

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
  held_->status = OpenEntry(path, directory_only, native, held_->handle);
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
  const Wow64RedirectionOff as_given;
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
