#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "test_paths.h"
#include "test_process.h"

struct Child {
  pid_t pid;
  int out_fd;  // -1 when standard output is not captured
  int err_fd;
  int unread_fd = -1;  // a pipe kept open and never read
};

namespace {

// Reads both pipes to their ends, whichever the child fills first.
void Drain(int out_fd, int err_fd, ProcessResult& result) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int remaining = (out_fd >= 0 ? 1 : 0) + 1;
  while (remaining > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --remaining;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

// A copy of the program that user "nobody" may run wherever the build tree
// lies, even under a directory that only root may enter.
std::string ProgramForEveryone() {
  namespace fs = std::filesystem;
  // Kept until the very end: the copy is removed at exit.
  static const fs::path* const dir = [] {
    std::string name = fs::temp_directory_path() / "stempix-bin-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) std::abort();
    fs::permissions(name, fs::perms::owner_all | fs::perms::others_read |
                              fs::perms::others_exec);
    fs::copy_file(ProgramPath(), fs::path(name) / "stempix");
    std::atexit([] { fs::remove_all(*dir); });
    return new fs::path(name);
  }();
  return *dir / "stempix";
}

}  // namespace

std::string ProgramPath() { return kBuiltProgram; }

std::shared_ptr<Child> Start(const std::vector<std::string>& arguments,
                             const RunOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if (options.stdout_mode == StdoutMode::kCapture ||
      options.stdout_mode == StdoutMode::kBrokenPipe)
    pipe2(out_pipe, O_CLOEXEC);
  pipe2(err_pipe, O_CLOEXEC);
  if (options.stdout_mode == StdoutMode::kBrokenPipe) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  if (options.stdout_mode == StdoutMode::kStalled) {
    pipe2(out_pipe, O_CLOEXEC | O_NONBLOCK);
    const char fill[4096] = {};
    while (write(out_pipe[1], fill, sizeof fill) > 0) {
    }
  }

  const std::string program =
      options.unprivileged ? ProgramForEveryone() : ProgramPath();
  std::vector<char*> argv;
  for (const std::string& word : options.wrapper)
    argv.push_back(const_cast<char*>(word.c_str()));
  const std::string emulator = kProgramEmulator;
  if (!emulator.empty()) argv.push_back(const_cast<char*>(emulator.c_str()));
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(options.directory.c_str()) != 0) _exit(127);
    if (!options.tz.empty()) setenv("TZ", options.tz.c_str(), 1);
    // Names outside ASCII are expected as they are, whatever locale the
    // tests were started in (none, under "su -"); a test that wants another
    // sets it through its wrapper.
    setenv("LC_ALL", "C.UTF-8", 1);
    if (options.unprivileged && getuid() == 0 &&
        (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(127);
    switch (options.stdout_mode) {
      case StdoutMode::kCapture:
      case StdoutMode::kBrokenPipe:
      case StdoutMode::kStalled:
        dup2(out_pipe[1], STDOUT_FILENO);
        break;
      case StdoutMode::kClosed:
        close(STDOUT_FILENO);
        break;
      case StdoutMode::kFull:
        dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        break;
      case StdoutMode::kOverLimit: {
        const struct rlimit none = {0, 0};
        dup2(open("usage.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644),
             STDOUT_FILENO);
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(127);
        break;
      }
    }
    dup2(err_pipe[1], STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  if (options.stdout_mode == StdoutMode::kStalled) {
    // Kept open and never read: the program's writes find no room.
    return std::make_shared<Child>(Child{pid, -1, err_pipe[0], out_pipe[0]});
  }
  return std::make_shared<Child>(Child{pid, out_pipe[0], err_pipe[0]});
}

ProcessResult Finish(const std::shared_ptr<Child>& child) {
  ProcessResult result{-1, "", ""};
  Drain(child->out_fd, child->err_fd, result);
  int status = 0;
  waitpid(child->pid, &status, 0);
  if (child->unread_fd >= 0) close(child->unread_fd);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}
