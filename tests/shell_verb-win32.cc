// A helper of the installer's test: runs a verb that the user's classes
// give every file (HKCU\Software\Classes\*\shell\VERB) on one file, as
// Explorer runs it for each file of a selection, and waits for the program
// it starts:
//
//   shell_verb VERB FILE
//
// Its exit status is that program's, or 126 where none started.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputws(L"usage: shell_verb VERB FILE\n", stderr);
    return 2;
  }
  HKEY every_file = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\*", 0, KEY_READ,
                    &every_file) != ERROR_SUCCESS) {
    std::fputws(L"shell_verb: no HKCU\\Software\\Classes\\*\n", stderr);
    return 126;
  }
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_CLASSKEY | SEE_MASK_NOCLOSEPROCESS |
              SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  run.hkeyClass = every_file;
  run.lpVerb = argv[1];
  run.lpFile = argv[2];
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&run) || run.hProcess == nullptr) {
    std::fwprintf(stderr, L"shell_verb: %ls on %ls: error %lu\n", argv[1],
                  argv[2], GetLastError());
    return 126;
  }
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD status = 126;
  GetExitCodeProcess(run.hProcess, &status);
  return static_cast<int>(status);
}
