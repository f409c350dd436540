// The operating system layer for Linux and other POSIX hosts.

#include "os-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include "dated_name.h"
#include "os.h"
#include "time_zone.h"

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

// A file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

 private:
  int fd_;
};

// The signals by which a user stops a run: Ctrl-C, kill, a closed terminal.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t stop_signal = 0;

void NoteStop(int signal_number) { stop_signal = signal_number; }

// While one lives, a stop signal is noted instead of ending the process,
// and a system call it interrupts returns, so that a placeholder can be
// taken back first; when it goes, a noted signal ends the process as it
// would have. A signal that the process ignores stays ignored.
class StopsDeferred {
 public:
  StopsDeferred() {
    struct sigaction noted = {};
    noted.sa_handler = NoteStop;
    sigemptyset(&noted.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      sigaction(kStopSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN)
        sigaction(kStopSignals[i], &noted, nullptr);
    }
  }
  ~StopsDeferred() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
      sigaction(kStopSignals[i], &saved_[i], nullptr);
    if (stop_signal != 0) raise(stop_signal);
  }
  StopsDeferred(const StopsDeferred&) = delete;
  StopsDeferred& operator=(const StopsDeferred&) = delete;
  static bool Stopped() { return stop_signal != 0; }

 private:
  struct sigaction saved_[std::size(kStopSignals)];
};

// A placeholder: an empty regular file with no permissions at all, so that
// no other user's program opens it for writing, and a second run of
// stempix knows it for what it is.
bool IsPlaceholder(const struct stat& entry) {
  return S_ISREG(entry.st_mode) && entry.st_size == 0 &&
         (entry.st_mode & 07777) == 0;
}

// A name in the same directory that no other program uses.
std::string PrivateName() {
  static unsigned counter = 0;
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return ".stempix-" + std::to_string(getpid()) + "-" +
         std::to_string(now.tv_nsec) + "-" + std::to_string(++counter);
}

// One directory of the fallback, opened once: every step goes through the
// handle, so that nothing another program does to the path meanwhile (a
// symbolic link swapped, a directory moved) can split the run across two
// directories.
struct Directory {
  int fd;
  std::string entry;  // the last element, with any trailing separators
};

// Takes the placeholder |reserved| back from |name| in |at|. It first moves
// whatever bears the name aside, under a private name, and checks it there:
// only its own empty placeholder is removed; anything else goes back under
// |name| without replacing what may have come meanwhile, or, where that
// cannot be done, stays aside and |aside| says where.
OsStatus TakeBack(const Directory& at, const struct stat& reserved,
                  std::string& aside) {
  const std::string moved = PrivateName();
  if (renameat(at.fd, at.entry.c_str(), at.fd, moved.c_str()) != 0)
    return errno == ENOENT ? kOk : LastError();
  struct stat there;
  if (fstatat(at.fd, moved.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
    return LastError();
  // Its own by identity and still empty; the mark of no permissions is not
  // asked for, as file systems without permissions (FAT) do not keep it.
  if (SameEntry(there, reserved) && S_ISREG(there.st_mode) &&
      there.st_size == 0)
    return unlinkat(at.fd, moved.c_str(), 0) == 0 ? kOk : LastError();
  // Another program's entry: back where it was.
  if (linkat(at.fd, moved.c_str(), at.fd, at.entry.c_str(), 0) == 0) {
    unlinkat(at.fd, moved.c_str(), 0);
    return kOk;
  }
  aside = moved;
  return kOk;
}

// True when the time zone that TZ or /etc/localtime names can be loaded:
// the C library would take one that cannot for UTC, and the stamp would be
// wrong without a word. An empty TZ, a POSIX rule and an unset TZ without
// /etc/localtime need no file and mean what they say.
bool ZoneLoads() {
  const char* tz = getenv("TZ");
  std::string file = "/etc/localtime";
  if (tz != nullptr) {
    std::string_view spec = tz;
    if (spec.starts_with(':')) spec.remove_prefix(1);
    if (spec.empty() || spec == "UTC" || spec == "GMT" || IsPosixTzRule(spec))
      return true;
    if (spec.front() == '/') {
      file = spec;
    } else {
      const char* dir = getenv("TZDIR");
      file = dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
      file += '/';
      file += spec;
    }
  }
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tz == nullptr && errno == ENOENT;
  char magic[4];
  const bool zone = read(fd, magic, sizeof magic) == sizeof magic &&
                    memcmp(magic, "TZif", sizeof magic) == 0;
  close(fd);
  return zone;
}

OsStatus WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // Nothing taken and no error: a file system that does this would keep
    // the loop busy for ever.
    if (written == 0) return {OsError::kOutputStalled, 0};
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

// A directory is renamed after a check that the new name is free: a rename
// of a directory replaces at most an empty directory, which holds nothing to
// lose, and file systems that refuse a rename onto an existing directory
// (FAT) rename it all the same.
//
// Anything else is renamed onto a placeholder that reserves the new name.
// The rename moves whatever bears the old name at that instant, so a version
// saved under the old name meanwhile is moved, not lost; and it replaces
// only the placeholder, checked just before to be still there and empty, so
// nothing that another process creates under the new name is lost: creating
// fails while the placeholder stands, and no other user may write into it.
// One window remains, of a few microseconds between that check and the
// rename: an entry that another process renames over the placeholder, or
// data that a process of the same user or root writes into it, is replaced.
RenameResult RenameWithoutReplaceFlag(const std::string& from,
                                      const std::string& to) {
  // Both names lie in one directory when stempix renames; then it is
  // opened once.
  const auto split = [](const std::string& name, Directory& at) {
    const std::size_t start = LastElementStart(
        WithoutTrailingSeparators(name, kPosixNameRules), kPosixNameRules);
    at.entry = name.substr(start);
    return start == 0 ? std::string(".") : name.substr(0, start);
  };
  Directory source_at, target_at;
  const std::string source_path = split(from, source_at);
  const std::string target_path = split(to, target_at);
  source_at.fd = open(source_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (source_at.fd < 0) return {LastError()};
  const Fd source_dir(source_at.fd);
  target_at.fd = source_at.fd;
  if (target_path != source_path)
    target_at.fd = open(target_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (target_at.fd < 0) return {LastError()};
  const Fd target_dir(target_at.fd == source_at.fd ? -1 : target_at.fd);

  struct stat source;
  if (fstatat(source_at.fd, source_at.entry.c_str(), &source,
              AT_SYMLINK_NOFOLLOW) != 0)
    return {LastError()};
  if (S_ISDIR(source.st_mode)) {
    struct stat taken;
    if (fstatat(target_at.fd, target_at.entry.c_str(), &taken,
                AT_SYMLINK_NOFOLLOW) == 0)
      return {FromErrno(EEXIST)};
    if (errno != ENOENT) return {LastError()};
    if (renameat(source_at.fd, source_at.entry.c_str(), target_at.fd,
                 target_at.entry.c_str()) == 0)
      return {kOk};
    // Whatever appeared under the new name meanwhile stays.
    if (errno == ENOTDIR || errno == EISDIR) return {FromErrno(EEXIST)};
    return {LastError()};
  }
  // Another run's placeholder is not a file to stamp.
  if (IsPlaceholder(source)) return {{OsError::kPlaceholder, 0}};

  const StopsDeferred stops;
  const int fd =
      openat(target_at.fd, target_at.entry.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return {LastError()};
  const Fd placeholder(fd);
  struct stat reserved;
  if (fstat(fd, &reserved) != 0) {
    // Without its identity the placeholder cannot be told from another's
    // entry: it stays, and the message says so.
    const OsStatus failed = LastError();
    return {failed, failed};
  }
  RenameResult result;
  const auto take_back = [&](const OsStatus& failed) {
    result.status = failed;
    result.placeholder = TakeBack(target_at, reserved, result.aside);
    return result;
  };
  if (StopsDeferred::Stopped()) return take_back({OsError::kStopped, 0});

  // Still there, still ours, still empty: only then may the rename replace
  // it. Gone or replaced means that the name is taken; another program's
  // data written into it stays, and so does the old name.
  struct stat now;
  if (fstatat(target_at.fd, target_at.entry.c_str(), &now,
              AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {FromErrno(EEXIST)};
    return take_back(LastError());
  }
  if (!SameEntry(now, reserved)) return {FromErrno(EEXIST)};
  if (fstat(fd, &now) != 0) return take_back(LastError());
  if (now.st_size != 0) return {FromErrno(EEXIST)};

  if (renameat(source_at.fd, source_at.entry.c_str(), target_at.fd,
               target_at.entry.c_str()) == 0)
    return {kOk};
  if (errno == EINTR && StopsDeferred::Stopped())
    return take_back({OsError::kStopped, 0});
  return take_back(LastError());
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

bool OutputTakesUtf8() {
  // Only a message needs the locale, so only a message loads it.
  static const bool utf8 = [] {
    setlocale(LC_CTYPE, "");
    return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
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

std::optional<std::string> LongForm(std::string_view name) {
  return std::string(name);
}

NameRules HostNameRules() { return kPosixNameRules; }

std::optional<LocalTime> ReadLocalClock() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !ZoneLoads())
    return std::nullopt;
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
