#include "console-win32.h"

// After windows.h, which it needs.
#include <tlhelp32.h>

#include "errors-win32.h"

namespace {

// Why a write to an output failed: a closed output has reasons of its own.
OsStatus WriteError(DWORD code) {
  if (code == ERROR_INVALID_HANDLE || code == ERROR_BROKEN_PIPE ||
      code == ERROR_NO_DATA)
    return {OsError::kOutputClosed, static_cast<int>(code)};
  return FromWindowsError(code);
}

}  // namespace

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
