// The operating system layer for Linux and other POSIX hosts.

#include "os-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os.h"

namespace {

// How long a write may make no progress on an output that does not block
// before it counts as failed.
constexpr int kStalledWriteMilliseconds = 2000;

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
    case ETXTBSY:
      return {OsError::kBusy, code};
    case EROFS:
      return {OsError::kReadOnly, code};
    case ENOTDIR:
      return {OsError::kNotDirectory, code};
    case ENOSPC:
    case EDQUOT:
      return {OsError::kNoSpace, code};
    case EFBIG:
      return {OsError::kTooLarge, code};
    case EAGAIN:
      return {OsError::kTryAgain, code};
    case EXDEV:
      return {OsError::kCrossDevice, code};
    case EIO:
      return {OsError::kIoError, code};
    case ELOOP:
      return {OsError::kLoop, code};
    case ENOSYS:
    case EOPNOTSUPP:
      return {OsError::kNotSupported, code};
    default:
      return {OsError::kOther, code};
  }
}

OsStatus LastError() { return FromErrno(errno); }

// Why a write to an output failed: a closed output has reasons of its own.
OsStatus WriteError(int code) {
  if (code == EPIPE || code == EBADF) return {OsError::kOutputClosed, code};
  return FromErrno(code);
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True while |name| is still the placeholder |reserved|.
bool IsOurPlaceholder(const std::string& name, const struct stat& reserved) {
  struct stat now;
  return lstat(name.c_str(), &now) == 0 && SameEntry(now, reserved);
}

// Creates an empty entry under |name| of the kind that a rename of a
// directory (or of anything else) may replace, and records which it is.
// Fails when anything already bears the name.
OsStatus ReservePlaceholder(const std::string& name, bool directory,
                            struct stat& reserved) {
  if (directory) {
    if (mkdir(name.c_str(), 0700) != 0) return LastError();
    // An empty directory that replaced ours in this instant would be taken
    // for the placeholder; an empty directory holds nothing to lose.
    if (lstat(name.c_str(), &reserved) != 0) {
      const int saved = errno;
      rmdir(name.c_str());
      return FromErrno(saved);
    }
    return kOk;
  }
  const int fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return LastError();
  const int status = fstat(fd, &reserved);
  const int saved = errno;
  close(fd);
  if (status != 0) {
    unlink(name.c_str());
    return FromErrno(saved);
  }
  return kOk;
}

// Takes the placeholder back, unless something else has replaced it.
OsStatus RemovePlaceholder(const std::string& name, bool directory,
                           const struct stat& reserved) {
  if (!IsOurPlaceholder(name, reserved)) return kOk;
  const int status = directory ? rmdir(name.c_str()) : unlink(name.c_str());
  return status == 0 ? kOk : LastError();
}

OsStatus WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return WriteError(errno);
    // An output that does not block and takes nothing: wait for room, but
    // not for ever.
    struct pollfd room = {fd, POLLOUT, 0};
    const int ready = poll(&room, 1, kStalledWriteMilliseconds);
    if (ready < 0 && errno != EINTR) return WriteError(errno);
    if (ready == 0) return {OsError::kOutputStalled, EAGAIN};
  }
  return kOk;
}

}  // namespace

// The rename onto a placeholder moves whatever bears the old name at that
// instant, so a version saved under the old name meanwhile is moved, not
// lost; and it replaces only the placeholder, so nothing that another process
// creates under the new name is lost either: creating fails while the
// placeholder stands, and a rename over the placeholder is noticed by the
// check before the rename. One window remains: an entry that another process
// renames over the placeholder between that check and the rename, a few
// microseconds, is replaced.
RenameResult RenameWithoutReplaceFlag(const std::string& from,
                                      const std::string& to) {
  struct stat source;
  if (lstat(from.c_str(), &source) != 0) return {LastError()};
  const bool directory = S_ISDIR(source.st_mode);

  struct stat reserved = {};
  const OsStatus reservation = ReservePlaceholder(to, directory, reserved);
  if (reservation.error != OsError::kNone) return {reservation};

  if (!IsOurPlaceholder(to, reserved)) return {FromErrno(EEXIST)};
  if (rename(from.c_str(), to.c_str()) == 0) return {kOk};
  const OsStatus failed = LastError();
  return {failed, RemovePlaceholder(to, directory, reserved)};
}

std::optional<LocalTime> LocalTimeAt(const struct timespec& moment) {
  struct tm local;
  if (localtime_r(&moment.tv_sec, &local) == nullptr) return std::nullopt;
  const long year = local.tm_year + 1900L;
  if (year < 0 || year > UINT16_MAX) return std::nullopt;
  return LocalTime{static_cast<std::uint16_t>(year),
                   static_cast<std::uint16_t>(local.tm_mon + 1),
                   static_cast<std::uint16_t>(local.tm_mday),
                   static_cast<std::uint16_t>(local.tm_hour),
                   static_cast<std::uint16_t>(local.tm_min),
                   static_cast<std::uint16_t>(local.tm_sec),
                   static_cast<std::uint16_t>(moment.tv_nsec / 1000000)};
}

std::string ErrorCodeName(int code) {
  const char* name = strerrorname_np(code);
  return name ? name : "";
}

void PrepareProcess() {
  // A closed pipe and a file size limit give errors, not deaths by signal.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::vector<std::string>> ProgramArguments(int argc,
                                                         char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string LongForm(std::string_view name) { return std::string(name); }

NameRules HostNameRules() { return kPosixNameRules; }

std::optional<LocalTime> ReadLocalClock() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
  tzset();
  return LocalTimeAt(now);
}

RenameResult RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                RENAME_NOREPLACE) == 0)
    return {kOk};
  // EINVAL is also how a file system says that it does not know the flag;
  // the fallback then either does the rename or finds the real reason.
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
    return RenameWithoutReplaceFlag(from, to);
  return {LastError()};
}

OsStatus WriteStdout(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

void WriteStderr(std::string_view text) { WriteAll(STDERR_FILENO, text); }
