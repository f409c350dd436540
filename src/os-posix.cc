// The operating system layer for Linux and other POSIX hosts.

#include "os-posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <linux/magic.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <uninorm.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <tuple>
#include <utility>

#include "dated_name.h"
#include "os.h"
#include "time_zone.h"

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
// and a system call it interrupts returns, so that the rename can clean up
// first; EndIfStopped then ends the process by it, after the report. A
// signal that the process ignores stays ignored.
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
  }
  StopsDeferred(const StopsDeferred&) = delete;
  StopsDeferred& operator=(const StopsDeferred&) = delete;
  static bool Stopped() { return stop_signal != 0; }
  static void Forget() { stop_signal = 0; }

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
  std::string path;   // as the caller named it, "" for the current one
  std::string entry;  // the last element, with any trailing separators
  bool nfs = false;   // on NFS: see AskServer
};

// An entry as the file system's server describes it now. On NFS and SMB a
// plain stat may answer from this machine's cache, which another client's
// change leaves stale for seconds; this asks the server, and where the name
// no longer leads to the remembered file, the kernel looks it up anew.
struct Entry {
  dev_t dev;
  ino_t ino;
  mode_t mode;
  nlink_t links;
  off_t size;
};

// The inode number under which the folder |at| lists |name|, read afresh:
// opening the folder makes an NFS client ask the server whether it changed,
// and then read its entries anew.
std::optional<ino_t> ListedInode(int at, const std::string& name) {
  const int fd = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* const folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::optional<ino_t> found;
  errno = 0;
  while (const struct dirent* entry = readdir(folder)) {
    if (name == entry->d_name) {
      found = entry->d_ino;
      break;
    }
  }
  const int code = found || errno != 0 ? errno : ENOENT;
  closedir(folder);
  errno = code;
  return found;
}

// The name leads where the server says. An NFS client that moved a name
// itself keeps the file it knew under the moved name, even where another
// client had put another file there first, and a stat of the name then
// describes the wrong file; the folder's listing tells, and reading it
// makes the client forget what it knew wrongly. The stat is then repeated
// once; when it still disagrees with the listing, nothing is known.
std::optional<Entry> AskServer(const Directory& at, const std::string& name) {
  struct statx x;
  for (int round = 0;; ++round) {
    if (statx(at.fd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
              STATX_TYPE | STATX_INO | STATX_NLINK | STATX_SIZE, &x) != 0)
      return std::nullopt;
    if (!at.nfs) break;
    const std::optional<ino_t> listed = ListedInode(at.fd, name);
    if (!listed) return std::nullopt;
    if (*listed == x.stx_ino) break;
    if (round == 1) {
      errno = ESTALE;
      return std::nullopt;
    }
  }
  return Entry{makedev(x.stx_dev_major, x.stx_dev_minor), x.stx_ino, x.stx_mode,
               x.stx_nlink, static_cast<off_t>(x.stx_size)};
}

bool SameEntry(const Entry& a, const Entry& b) {
  return a.dev == b.dev && a.ino == b.ino;
}

// This run's placeholder: the same entry, a regular file, still empty and
// under one name. The mark of no permissions is not asked for, as file
// systems without permissions (FAT) do not keep it.
bool StillOurPlaceholder(const Entry& now, const Entry& reserved) {
  return SameEntry(now, reserved) && S_ISREG(now.mode) && now.size == 0 &&
         now.links == 1;
}

// The file that the run linked under the new name, still with every name
// it had then: moving the old name aside has not changed its link count
// only if the old name still led to it. Another program's save over the
// old name would have taken one name from it.
bool StillTheLinkedFile(const Entry& now, const Entry& linked) {
  return SameEntry(now, linked) && now.links == linked.links;
}

// How taking one name away went.
struct Removal {
  enum How {
    kRemoved,  // it was ours, and it is gone
    kGone,     // nothing bore the name any more
    kPutBack,  // not ours: it bears the name again
    kAside,    // not ours, or not known: it lies at |aside|
    kStuck,    // it could not be moved: it still bears the name
    kKept,     // ours, but it could not be removed: it lies at |aside|
  } how;
  OsStatus why = kOk;              // why it is not gone
  std::optional<Entry> what = {};  // what it was, as the server said
  std::string aside = {};          // the private name, in the same folder
};

// Takes |name| in |at| away if it is still the entry that |ours| recognises.
// The name is first moved aside under a private name, all at once on the
// server: what bore the name at that instant now bears only the private
// name, which no other program uses, so the check that follows and the
// removal look at one and the same entry. What is not ours goes back under
// |name| by a hard link, which never replaces what came meanwhile, or,
// where that cannot be done, stays aside.
template <typename Ours>
Removal TakeAway(const Directory& at, const std::string& name, Ours ours) {
  // A stop signal interrupts no step of the cleanup.
  const auto retried = [](auto call) {
    int result;
    do result = call();
    while (result != 0 && errno == EINTR);
    return result;
  };
  const std::string moved = PrivateName();
  if (retried([&] {
        return renameat(at.fd, name.c_str(), at.fd, moved.c_str());
      }) != 0) {
    if (errno == ENOENT) return {Removal::kGone};
    const OsStatus failed = LastError();
    return {Removal::kStuck, failed, AskServer(at, name)};
  }
  const std::optional<Entry> there = AskServer(at, moved);
  if (there && ours(*there)) {
    if (retried([&] { return unlinkat(at.fd, moved.c_str(), 0); }) == 0)
      return {Removal::kRemoved};
    return {Removal::kKept, LastError(), there, moved};
  }
  // Unknown, it stays aside: a hard link goes by the file this machine
  // believes to be there, which may be another.
  if (!there) return {Removal::kAside, LastError(), there, moved};
  if (retried([&] {
        return linkat(at.fd, moved.c_str(), at.fd, name.c_str(), 0);
      }) == 0) {
    retried([&] { return unlinkat(at.fd, moved.c_str(), 0); });
    return {Removal::kPutBack, kOk, there};
  }
  return {Removal::kAside, LastError(), there, moved};
}

// True for the errors by which a file system says that it keeps no hard
// links, or none more for this file.
bool LinksRefused(int code) {
  return code == EPERM || code == EOPNOTSUPP || code == ENOSYS ||
         code == EMLINK;
}

// The file systems that take RENAME_NOREPLACE but check it only against
// this machine's cache, and then send the server a rename that replaces:
// the kernel's SMB client.
bool TrustsNoReplaceFlag(const char* directory) {
  struct statfs fs;
  if (statfs(directory, &fs) != 0) return true;  // the rename will tell
  return fs.f_type != CIFS_SUPER_MAGIC && fs.f_type != SMB2_SUPER_MAGIC;
}

// The directory part of |name|, "" when it has none, and its last element.
std::pair<std::string, std::string> SplitPath(const std::string& name) {
  const std::size_t start = LastElementStart(
      WithoutTrailingSeparators(name, kPosixNameRules), kPosixNameRules);
  return {name.substr(0, start), name.substr(start)};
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

// The reason for a failed rename. Both names lie in one directory when
// stempix renames, and there EXDEV does not mean two file systems: an
// overlay says so of a directory that lies in its lower layer.
OsStatus RenameError(int code, bool one_directory) {
  if (code == EXDEV && one_directory)
    return {OsError::kFileSystemRefuses, code};
  return FromErrno(code);
}

std::string PathOf(const Directory& at, const std::string& name) {
  return at.path + name;
}

// A directory is renamed after a check that the new name is free: a rename
// of a directory replaces at most an empty directory, which holds nothing to
// lose, and file systems that refuse a rename onto an existing directory
// (FAT) rename it all the same.
RenameResult RenameDirectory(const Directory& source_at,
                             const Directory& target_at) {
  struct stat taken;
  if (fstatat(target_at.fd, target_at.entry.c_str(), &taken,
              AT_SYMLINK_NOFOLLOW) == 0)
    return {FromErrno(EEXIST)};
  if (errno != ENOENT) return {LastError()};
  if (renameat(source_at.fd, source_at.entry.c_str(), target_at.fd,
               target_at.entry.c_str()) == 0)
    return {kOk};
  // Whatever appeared under the new name meanwhile stays; with nothing
  // there, the error is the rename's own (a link to a directory, named with
  // a trailing slash, is no directory).
  const int code = errno;
  if (fstatat(target_at.fd, target_at.entry.c_str(), &taken,
              AT_SYMLINK_NOFOLLOW) == 0)
    return {FromErrno(EEXIST)};
  return {RenameError(code, source_at.path == target_at.path)};
}

// Anything but a directory is first linked under the new name. The server
// itself refuses a hard link onto a name that exists, on NFS and SMB as on
// local file systems, so nothing is ever replaced. Then the old name is
// taken away, but only while it still leads to the same file (TakeAway):
// a version that another program saves under the old name meanwhile stays
// under it. Nothing when the file system keeps no hard links.
std::optional<RenameResult> RenameByLink(const Directory& source_at,
                                         const Directory& target_at) {
  if (linkat(source_at.fd, source_at.entry.c_str(), target_at.fd,
             target_at.entry.c_str(), 0) != 0) {
    if (LinksRefused(errno)) return std::nullopt;
    if (errno == EINTR && StopsDeferred::Stopped())
      return RenameResult{{OsError::kStopped, 0}};
    return RenameResult{LastError()};
  }
  // The file now bears both names; a stop signal waits until it bears one.
  const std::string new_path = PathOf(target_at, target_at.entry);
  const std::optional<Entry> linked = AskServer(target_at, target_at.entry);
  if (!linked) {
    const OsStatus failed = LastError();
    return RenameResult{failed, Leftover::kSecondName, failed, new_path};
  }
  const auto ours = [&](const Entry& now) {
    return StillTheLinkedFile(now, *linked);
  };
  const Removal old_name = TakeAway(source_at, source_at.entry, ours);
  switch (old_name.how) {
    case Removal::kRemoved:
    case Removal::kGone:
      return RenameResult{kOk};
    case Removal::kPutBack:
      // Another program's save is back under the old name, and the file
      // bears the new one; or the file itself is back, because another
      // program has taken the new name from it meanwhile.
      if (!SameEntry(*old_name.what, *linked)) return RenameResult{kOk};
      return RenameResult{FromErrno(EEXIST)};
    case Removal::kAside:
      if (old_name.what && SameEntry(*old_name.what, *linked))
        return RenameResult{FromErrno(EEXIST), Leftover::kFileAside,
                            old_name.why, PathOf(source_at, old_name.aside)};
      return RenameResult{
          kOk,
          old_name.what ? Leftover::kTheirsOfOld : Leftover::kOldUnconfirmed,
          old_name.why, PathOf(source_at, old_name.aside)};
    case Removal::kKept:
      return RenameResult{kOk, Leftover::kSecondName, old_name.why,
                          PathOf(source_at, old_name.aside)};
    case Removal::kStuck:
      break;
  }
  // The old name cannot be taken away: the new one goes again, if it still
  // leads to the file.
  const Removal undone = TakeAway(target_at, target_at.entry, ours);
  switch (undone.how) {
    case Removal::kRemoved:
    case Removal::kGone:
    case Removal::kPutBack:  // not the file any more: another's, kept
      return RenameResult{old_name.why};
    case Removal::kAside:
      if (undone.what && !SameEntry(*undone.what, *linked))
        return RenameResult{old_name.why, Leftover::kTheirsOfNew, kOk,
                            PathOf(target_at, undone.aside)};
      [[fallthrough]];
    case Removal::kKept:
      return RenameResult{old_name.why, Leftover::kSecondName, undone.why,
                          PathOf(target_at, undone.aside)};
    case Removal::kStuck:
      break;
  }
  return RenameResult{old_name.why, Leftover::kSecondName, undone.why,
                      new_path};
}

// Where the file system keeps no hard links, the new name is reserved by
// an empty placeholder, made with an exclusive create that the server
// refuses when the name exists, and closed at once: NFS moves an open file
// aside (.nfs...) when something is renamed onto it, and the name would be
// free for that moment. The rename moves whatever bears the old name at
// that instant, so a version saved under the old name meanwhile is moved,
// not lost; and it replaces only the placeholder, which the server has just
// confirmed to be still there and empty: creating fails while it stands,
// and no other user may write into it. One window remains, between that
// answer and the rename, of a few microseconds locally and one round trip
// to a server: an entry that another program renames over the placeholder
// then, or data that a program of the same user or root writes into it,
// is replaced.
RenameResult RenameOntoPlaceholder(const Directory& source_at,
                                   const Directory& target_at) {
  const std::string new_path = PathOf(target_at, target_at.entry);
  const int fd =
      openat(target_at.fd, target_at.entry.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return {LastError()};
  struct stat made;
  const bool known = fstat(fd, &made) == 0;
  const OsStatus unknown = known ? kOk : LastError();
  close(fd);
  // Without its identity the placeholder cannot be told from another's
  // entry: it stays, and the message says so.
  if (!known) return {unknown, Leftover::kUnconfirmed, unknown, new_path};
  const Entry reserved{made.st_dev, made.st_ino, made.st_mode, 1, 0};
  const auto take_back = [&](const OsStatus& failed) -> RenameResult {
    const auto ours = [&](const Entry& now) {
      return StillOurPlaceholder(now, reserved);
    };
    const Removal back = TakeAway(target_at, target_at.entry, ours);
    const std::string aside = PathOf(target_at, back.aside);
    switch (back.how) {
      case Removal::kRemoved:
      case Removal::kGone:
      case Removal::kPutBack:  // another's, kept
        return {failed};
      case Removal::kAside:
        if (back.what) return {failed, Leftover::kTheirsOfNew, kOk, aside};
        return {failed, Leftover::kUnconfirmed, back.why, aside};
      case Removal::kStuck:
        return {failed,
                back.what && ours(*back.what) ? Leftover::kPlaceholder
                                              : Leftover::kUnconfirmed,
                back.why, new_path};
      case Removal::kKept:
        return {failed, Leftover::kPlaceholder, back.why, aside};
    }
    return {failed};
  };
  if (StopsDeferred::Stopped()) return take_back({OsError::kStopped, 0});

  // Still there, still ours, still empty, as the server says: only then
  // may the rename replace it. Replaced or written into means that the name
  // is taken, and what took it stays, and so does the old name.
  const std::optional<Entry> now = AskServer(target_at, target_at.entry);
  if (!now) {
    if (errno == ENOENT) return {{OsError::kReservationLost, 0}};
    return take_back(LastError());
  }
  if (!StillOurPlaceholder(*now, reserved)) return {FromErrno(EEXIST)};

  if (renameat(source_at.fd, source_at.entry.c_str(), target_at.fd,
               target_at.entry.c_str()) == 0)
    return {kOk};
  if (errno == EINTR && StopsDeferred::Stopped())
    return take_back({OsError::kStopped, 0});
  return take_back(RenameError(errno, source_at.path == target_at.path));
}

}  // namespace

// The rename for file systems that refuse RENAME_NOREPLACE or cannot be
// trusted with it: by a hard link where the file system keeps them, else
// onto a placeholder.
RenameResult RenameWithoutReplaceFlag(const std::string& from,
                                      const std::string& to) {
  // Both names lie in one directory when stempix renames; then it is
  // opened once.
  Directory source_at, target_at;
  std::tie(source_at.path, source_at.entry) = SplitPath(from);
  std::tie(target_at.path, target_at.entry) = SplitPath(to);
  const auto open_directory = [](const std::string& path) {
    return open(path.empty() ? "." : path.c_str(),
                O_PATH | O_DIRECTORY | O_CLOEXEC);
  };
  source_at.fd = open_directory(source_at.path);
  if (source_at.fd < 0) return {LastError()};
  const Fd source_dir(source_at.fd);
  target_at.fd = source_at.fd;
  if (target_at.path != source_at.path)
    target_at.fd = open_directory(target_at.path);
  if (target_at.fd < 0) return {LastError()};
  const Fd target_dir(target_at.fd == source_at.fd ? -1 : target_at.fd);
  struct statfs kind;
  source_at.nfs = target_at.nfs =
      fstatfs(target_at.fd, &kind) == 0 && kind.f_type == NFS_SUPER_MAGIC;

  struct stat source;
  if (fstatat(source_at.fd, source_at.entry.c_str(), &source,
              AT_SYMLINK_NOFOLLOW) != 0)
    return {LastError()};
  if (S_ISDIR(source.st_mode)) return RenameDirectory(source_at, target_at);
  // Another run's placeholder is not a file to stamp.
  if (IsPlaceholder(source)) return {{OsError::kPlaceholder, 0}};

  const StopsDeferred stops;
  std::optional<RenameResult> result = RenameByLink(source_at, target_at);
  if (!result) result = RenameOntoPlaceholder(source_at, target_at);
  // Once renamed, the run has done what it was asked: a stop signal that
  // came meanwhile is too late to stop it.
  if (result->status.error == OsError::kNone) StopsDeferred::Forget();
  return *result;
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

CommandLine ProgramArguments(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    // The shell keeps no trace of what separated the words it split.
    line.push_back({.text = argv[i], .separator = i + 1 < argc ? " " : ""});
  }
  return line;
}

bool EntryExists(const std::string& name) {
  struct stat status;
  return fstatat(AT_FDCWD, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> EntriesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* const listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return names;
  while (const struct dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

namespace {

// |name| in the normal form |form|; nothing where it is not UTF-8.
std::optional<std::string> Normalized(const std::string& name, uninorm_t form) {
  std::size_t length = 0;
  uint8_t* const normal =
      u8_normalize(form, reinterpret_cast<const uint8_t*>(name.data()),
                   name.size(), nullptr, &length);
  if (!normal) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(normal), length);
  free(normal);
  return text;
}

}  // namespace

std::optional<std::string> LookAlikeEntry(const std::string& name) {
  for (const uninorm_t form : {UNINORM_NFC, UNINORM_NFD}) {
    const std::optional<std::string> other = Normalized(name, form);
    if (other && *other != name && EntryExists(*other)) return other;
  }
  return std::nullopt;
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
  // A name that ends in a slash already means a directory to the kernel.
  const std::string directory = SplitPath(to).first;
  if (TrustsNoReplaceFlag(directory.empty() ? "." : directory.c_str())) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                  RENAME_NOREPLACE) == 0)
      return {kOk};
    // EINVAL is also how a file system says that it does not know the
    // flag; the fallback then either does the rename or finds the real
    // reason.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      return {RenameError(errno, SplitPath(from).first == directory)};
  }
  return RenameWithoutReplaceFlag(from, to);
}

// Names are spelled one way only, and the rename goes by name: nothing is
// held.
struct EntryToRename::Held {};

// A name meant as a directory ends in a slash, which the kernel takes as
// meaning only a directory itself.
EntryToRename::EntryToRename(const std::string& name, bool /*directory_only*/)
    : name_(name), spelled_(WithoutTrailingSeparators(name, kPosixNameRules)) {}

EntryToRename::~EntryToRename() = default;

RenameResult EntryToRename::RenameTo(const std::string& to) {
  return RenameNoReplace(name_, to);
}

void EndIfStopped() {
  if (stop_signal == 0) return;
  signal(stop_signal, SIG_DFL);
  raise(stop_signal);
}

OsStatus WriteStdout(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

void WriteStderr(std::string_view text) { WriteAll(STDERR_FILENO, text); }

// A terminal stays open after the run: nothing to wait for.
ConsoleFacts ReadConsoleFacts() { return {}; }

void WaitForKey(std::string_view) {}
