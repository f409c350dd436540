// Runs the stempix executable for the program tests.
#ifndef STEMPIX_TEST_PROCESS_H_
#define STEMPIX_TEST_PROCESS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class StdoutMode {
  kCapture,     // a pipe read to the end
  kClosed,      // no standard output at all
  kFull,        // a device that is always full (POSIX only)
  kBrokenPipe,  // a pipe whose reading end is already closed
  kOverLimit,   // a file, with the limit on file sizes at 0 (POSIX only)
  kStalled,     // a full pipe in non-blocking mode that nobody reads
};

struct RunOptions {
  std::string directory;  // the working directory of the run
  StdoutMode stdout_mode = StdoutMode::kCapture;
  std::string tz;  // the TZ of the run, when not empty (POSIX only)
  // Run as user "nobody" when the tests run as root (POSIX only).
  bool unprivileged = false;
  // A command that the program runs under, such as strace (POSIX only).
  std::vector<std::string> wrapper;
  // Another build of the program to run instead, when not empty (Windows
  // only).
  std::string program;
};

struct ProcessResult {
  int exit_code;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// The path of the program under test.
std::string ProgramPath();

// Runs the program with |arguments| handed over exactly as they are.
ProcessResult RunProgram(const std::vector<std::string>& arguments,
                         const RunOptions& options);

// Starts the program, calls |meanwhile| while it runs, then waits for it.
ProcessResult RunProgramWhile(const std::vector<std::string>& arguments,
                              const RunOptions& options,
                              const std::function<void()>& meanwhile);

// Starts one run of the program for each list of arguments, all before the
// first is waited for, and returns their results in the same order. Each run
// must write less than a pipe holds.
std::vector<ProcessResult> RunConcurrently(
    const std::vector<std::vector<std::string>>& runs,
    const RunOptions& options);

#ifdef _WIN32
// |path|, a path that the build names on the build host, as the tests reach
// it: a POSIX one is under drive Z: in Wine.
std::string BuildHostPath(std::string path);

// The program's path in double quotes, as a command line begins.
std::string QuotedProgram();

// |text| from UTF-8 in UTF-16.
std::wstring Wide(const std::string& text);

// Runs the program with |line| as its whole raw command line, its own name
// included; the program itself is named apart, as the application name, so
// that |line| may begin in any way.
ProcessResult RunProgramRaw(const std::string& line, const RunOptions& options);
// The same with the line in UTF-16, which may hold what UTF-8 cannot, such
// as an unpaired surrogate.
ProcessResult RunProgramRaw(const std::wstring& line,
                            const RunOptions& options);
#endif

// One run in progress; each platform starts and finishes it in its own way
// (test_process-posix.cc, test_process-win32.cc).
struct Child;
std::shared_ptr<Child> Start(const std::vector<std::string>& arguments,
                             const RunOptions& options);
ProcessResult Finish(const std::shared_ptr<Child>& child);

#endif  // STEMPIX_TEST_PROCESS_H_
