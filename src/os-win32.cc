// The operating system layer for Windows. Names stay in the ANSI code page
// throughout: nothing is converted to or from Unicode.

#include <windows.h>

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
      return {OsError::kInvalidName, number};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {OsError::kBusy, number};
    case ERROR_WRITE_PROTECT:
      return {OsError::kReadOnly, number};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {OsError::kNoSpace, number};
    case ERROR_INVALID_HANDLE:
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return {OsError::kOutputClosed, number};
    default:
      return {OsError::kOther, number};
  }
}

OsStatus WriteAll(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return FromWindowsError(ERROR_INVALID_HANDLE);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr))
      return FromWindowsError(GetLastError());
    text.remove_prefix(written);
  }
  return kOk;
}

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte); }

}  // namespace

void PrepareProcess() {
  // No "insert a disk" or similar boxes: failures come back as errors.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::vector<std::string> ProgramArguments(int, char**) {
  // The run-time library's own argv follows other quoting rules (a backslash
  // before a quote escapes it); read the raw line instead.
  std::vector<std::string> arguments = SplitCommandLine(GetCommandLineA());
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

NameRules HostNameRules() { return {"\\:/", IsLeadByte, "\\/"}; }

std::string ErrorCodeName(int) { return ""; }

std::optional<LocalTime> ReadLocalClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                   now.wMinute, now.wSecond, now.wMilliseconds};
}

RenameResult RenameNoReplace(const std::string& from, const std::string& to) {
  // A name that ends in a separator means a directory, as on POSIX; Windows
  // itself would drop the separator and move a file all the same.
  const std::string_view entry =
      WithoutTrailingSeparators(from, HostNameRules());
  if (entry.size() < from.size()) {
    const DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return {{OsError::kNotDirectory, ERROR_DIRECTORY}};
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when |to| exists.
  if (MoveFileExA(from.c_str(), to.c_str(), 0)) return {kOk};
  return {FromWindowsError(GetLastError())};
}

OsStatus WriteStdout(std::string_view text) {
  return WriteAll(STD_OUTPUT_HANDLE, text);
}

void WriteStderr(std::string_view text) { WriteAll(STD_ERROR_HANDLE, text); }
