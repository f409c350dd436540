// stempixw: the context menu's launcher. Explorer runs a verb once for each
// selected file, and stempix.exe is a console program, which would open a
// console window for every file. This program of the Windows subsystem runs
// stempix.exe, which lies beside it, on the same arguments, with no console
// at all, and shows what a failed run wrote in a message box; a run that
// succeeds shows nothing. Its exit status is stempix's.

#include <windows.h>

#include <string>

#include "launcher-win32.h"

namespace {

// At most this much of a run's output is shown: stempix writes one line.
constexpr std::size_t kShownBytes = 64 * 1024;

std::wstring Beside(std::wstring_view name) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring(name);
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + std::wstring(name);
}

// stempix.exe writes to a pipe in the ANSI code page, which is this
// program's too: the same manifest sets both to UTF-8 where Windows honours
// it.
std::wstring FromAnsi(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = MultiByteToWideChar(
      CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                      text.data(), size);
  return text;
}

std::wstring SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length != 0 ? std::wstring(text, length)
                                    : L"Fehler " + std::to_wstring(error);
  LocalFree(text);
  return reason;
}

void Show(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"stempix",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring program = Beside(L"stempix.exe");
  std::wstring line = ChildCommandLine(GetCommandLineW(), program);

  // Its standard output and error go to one pipe, read here; it reads no
  // input.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE output = nullptr;
  HANDLE child_output = nullptr;
  if (!CreatePipe(&output, &child_output, &inherited, 0)) {
    Show(StartFailureText(program, SystemReason(GetLastError())));
    return 1;
  }
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = child_output;
  startup.hStdError = child_output;
  PROCESS_INFORMATION started{};
  // No console at all: none is made, shown or hidden.
  const BOOL ok =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     DETACHED_PROCESS, nullptr, nullptr, &startup, &started);
  const DWORD start_error = GetLastError();
  CloseHandle(child_output);
  if (!ok) {
    CloseHandle(output);
    Show(StartFailureText(program, SystemReason(start_error)));
    return 1;
  }
  CloseHandle(started.hThread);

  std::string said;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(output, buffer, sizeof buffer, &read, nullptr) && read > 0)
    if (said.size() < kShownBytes) said.append(buffer, read);
  CloseHandle(output);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hProcess);
  if (status != 0) Show(FailureText(FromAnsi(said), status));
  return static_cast<int>(status);
}
