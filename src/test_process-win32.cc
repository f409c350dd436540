#include <windows.h>

#include "test_paths.h"
#include "test_process.h"

namespace {

// Reads a pipe to its end. The program writes at most a few lines, far less
// than a pipe holds, so reading one pipe after the other cannot block it.
std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
    text.append(buffer, n);
  CloseHandle(pipe);
  return text;
}

void MakePipe(HANDLE& read_end, HANDLE& write_end) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  CreatePipe(&read_end, &write_end, &inherit, 0);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

std::string QuotedProgram() {
  std::string quoted = "\"";
  quoted += ProgramPath();
  quoted += '"';
  return quoted;
}

std::string BuildHostPath(std::string path) {
  if (path.starts_with("/")) {
    for (char& c : path)
      if (c == '/') c = '\\';
    path = "Z:" + path;
  }
  return path;
}

std::string ProgramPath() { return BuildHostPath(kBuiltProgram); }

struct Child {
  HANDLE process;  // null when the program could not be started
  HANDLE out_read;
  HANDLE err_read;
  std::string line;      // after a failed start, why it failed
  bool stalled = false;  // out_read is never read
};

namespace {

// A pipe in no-wait mode with no room, whose reading end stays open unread:
// writes to it succeed and take nothing.
void MakeStalledPipe(HANDLE& read_end, HANDLE& write_end) {
  static int count = 0;
  const std::string name = "\\\\.\\pipe\\stempix-test-" +
                           std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++count);
  read_end =
      CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
                       PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 1, 1, 0, nullptr);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  write_end = CreateFileA(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0,
                          &inherit, OPEN_EXISTING, 0, nullptr);
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  SetNamedPipeHandleState(write_end, &mode, nullptr, nullptr);
  const char fill[4096] = {};
  DWORD written = 0;
  for (int i = 0; i < 1024; ++i)
    if (!WriteFile(write_end, fill, sizeof fill, &written, nullptr) ||
        written == 0)
      break;
}

std::shared_ptr<Child> StartLine(const std::wstring& line,
                                 const RunOptions& options) {
  HANDLE out_read = nullptr, out_write = nullptr;
  HANDLE err_read = nullptr, err_write = nullptr;
  MakePipe(err_read, err_write);
  if (options.stdout_mode == StdoutMode::kStalled)
    MakeStalledPipe(out_read, out_write);
  else if (options.stdout_mode != StdoutMode::kClosed)
    MakePipe(out_read, out_write);
  if (options.stdout_mode == StdoutMode::kBrokenPipe) {
    CloseHandle(out_read);
    out_read = nullptr;
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process = {};
  // The command line reaches the program in UTF-16, as a console's would;
  // the program itself is named apart, so the line may begin in any way.
  const std::wstring program =
      Wide(options.program.empty() ? ProgramPath() : options.program);
  std::wstring wide_line = line;
  const std::wstring directory = Wide(options.directory);
  // Wine now and then fails to start a process while many start at once,
  // with ERROR_INTERNAL_ERROR; nothing has run then, so try again.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(50);
    started =
        CreateProcessW(program.c_str(), wide_line.data(), nullptr, nullptr,
                       TRUE, 0, nullptr, directory.c_str(), &startup, &process);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (out_write) CloseHandle(out_write);
  CloseHandle(err_write);
  if (!started) {
    const DWORD error = GetLastError();
    if (out_read) CloseHandle(out_read);
    CloseHandle(err_read);
    return std::make_shared<Child>(
        Child{nullptr, nullptr, nullptr,
              ProgramPath() + " (error " + std::to_string(error) + ")"});
  }
  CloseHandle(process.hThread);
  return std::make_shared<Child>(
      Child{process.hProcess, out_read, err_read, "",
            options.stdout_mode == StdoutMode::kStalled});
}

// Each argument in quotes, which the program drops again.
std::string Quoted(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) tail += " \"" + argument + "\"";
  return tail;
}

}  // namespace

std::shared_ptr<Child> Start(const std::vector<std::string>& arguments,
                             const RunOptions& options) {
  return StartLine(Wide(QuotedProgram() + Quoted(arguments)), options);
}

ProcessResult RunProgramRaw(const std::string& line,
                            const RunOptions& options) {
  return Finish(StartLine(Wide(line), options));
}

ProcessResult RunProgramRaw(const std::wstring& line,
                            const RunOptions& options) {
  return Finish(StartLine(line, options));
}

ProcessResult Finish(const std::shared_ptr<Child>& running) {
  const Child& child = *running;
  ProcessResult result{-1, "", ""};
  if (!child.process) {
    result.err = "cannot start " + child.line;
    return result;
  }
  if (child.out_read && child.stalled) {
    WaitForSingleObject(child.process, INFINITE);
    CloseHandle(child.out_read);
  } else if (child.out_read) {
    result.out = ReadAll(child.out_read);
  }
  result.err = ReadAll(child.err_read);
  WaitForSingleObject(child.process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.process, &code);
  result.exit_code = static_cast<int>(code);
  CloseHandle(child.process);
  return result;
}

// |text| from UTF-8 in UTF-16.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}
