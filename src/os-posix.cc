// The operating system layer for Linux and other POSIX hosts.

#include "os-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "os.h"

namespace {

OsStatus FromErrno(int code) {
  switch (code) {
    case ENOENT:
      return {OsError::kNotFound, code};
    case EEXIST:
    case ENOTEMPTY:
      return {OsError::kExists, code};
    case EACCES:
    case EPERM:
      return {OsError::kAccessDenied, code};
    case ENAMETOOLONG:
      return {OsError::kNameTooLong, code};
    case EINVAL:
      return {OsError::kInvalidName, code};
    case EBUSY:
      return {OsError::kBusy, code};
    case EROFS:
      return {OsError::kReadOnly, code};
    case ENOTDIR:
      return {OsError::kNotDirectory, code};
    case ENOSPC:
    case EDQUOT:
      return {OsError::kNoSpace, code};
    case EPIPE:
    case EBADF:
      return {OsError::kOutputClosed, code};
    default:
      return {OsError::kOther, code};
  }
}

OsStatus LastError() { return FromErrno(errno); }

// Renames after making sure that nothing bears the new name yet. Between the
// check and the rename another process could create that name, which the
// rename would then replace; only the fallback paths below come here.
OsStatus RenameAfterCheck(const std::string& from, const std::string& to) {
  struct stat target;
  if (lstat(to.c_str(), &target) == 0) return FromErrno(EEXIST);
  if (errno != ENOENT) return LastError();
  if (rename(from.c_str(), to.c_str()) != 0) return LastError();
  return kOk;
}

OsStatus WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return kOk;
}

}  // namespace

OsStatus RenameWithoutReplaceFlag(const std::string& from,
                                  const std::string& to) {
  struct stat source;
  if (lstat(from.c_str(), &source) != 0) return LastError();
  if (S_ISDIR(source.st_mode)) return RenameAfterCheck(from, to);

  // A hard link cannot replace anything: it fails when the name is taken.
  if (link(from.c_str(), to.c_str()) != 0) {
    // File systems without hard links refuse with one of these.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)
      return RenameAfterCheck(from, to);
    return LastError();
  }
  if (unlink(from.c_str()) != 0) {
    const OsStatus status = LastError();
    unlink(to.c_str());  // back to the one old name
    return status;
  }
  return kOk;
}

void PrepareProcess() { signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

NameRules HostNameRules() { return kPosixNameRules; }

LocalTime ReadLocalClock() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  tzset();
  localtime_r(&now.tv_sec, &local);
  return {static_cast<std::uint16_t>(local.tm_year + 1900),
          static_cast<std::uint16_t>(local.tm_mon + 1),
          static_cast<std::uint16_t>(local.tm_mday),
          static_cast<std::uint16_t>(local.tm_hour),
          static_cast<std::uint16_t>(local.tm_min),
          static_cast<std::uint16_t>(local.tm_sec),
          static_cast<std::uint16_t>(now.tv_nsec / 1000000)};
}

OsStatus RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                RENAME_NOREPLACE) == 0)
    return kOk;
  // EINVAL is also how a file system says that it does not know the flag;
  // the fallback then either does the rename or finds the real reason.
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
    return RenameWithoutReplaceFlag(from, to);
  return LastError();
}

OsStatus WriteStdout(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

void WriteStderr(std::string_view text) { WriteAll(STDERR_FILENO, text); }
