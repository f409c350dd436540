// The rename without RENAME_NOREPLACE, for NFS, SMB and the file systems
// that do not know the flag.

#include "no_replace-posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <iterator>
#include <string_view>

#include "os-posix.h"

namespace {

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

// A file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

constexpr std::string_view kPrivatePrefix = ".stempix-";

// A name in the same folder that no other program uses.
std::string PrivateName() {
  static unsigned counter = 0;
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::string(kPrivatePrefix) + std::to_string(getpid()) + "-" +
         std::to_string(now.tv_nsec) + "-" + std::to_string(++counter);
}

// A placeholder: an empty regular file with no permissions at all, so that
// no other user's program opens it for writing, and a second run of
// stempix knows it for what it is.
bool IsPlaceholder(const struct stat& entry) {
  return S_ISREG(entry.st_mode) && entry.st_size == 0 &&
         (entry.st_mode & 07777) == 0;
}

// What the fallback must know of the file system that a folder lies on.
enum class FolderKind {
  kLocal,  // what this machine sees is what is on the disk
  kNfs,    // see Refresh and AskMoved
  kSmb,    // asked by name: the server answers each time
  // The SMB client without the server's inode numbers ("noserverino", or
  // switched off by the client itself for a server whose numbers it cannot
  // use): it makes a number up for each name it looks up, so two names of
  // one file have two numbers, and nothing tells which file a name leads to.
  kSmbWithoutServerInodes,
};

// True when the SMB mount that |fd| lies on uses the server's inode
// numbers, as the mount's own options in /proc/self/mountinfo say; false
// when that cannot be read.
bool UsesServerInodes(int fd) {
  struct statx x;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &x) != 0 ||
      (x.stx_mask & STATX_MNT_ID) == 0)
    return false;
  FILE* const table = fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return false;
  const std::string id = std::to_string(x.stx_mnt_id) + " ";
  char* line = nullptr;
  std::size_t size = 0;
  bool server_inodes = false;
  while (getline(&line, &size, table) > 0) {
    std::string_view text = line;
    if (!text.starts_with(id)) continue;
    // The file system's own options come last, separated by commas.
    while (text.ends_with('\n')) text.remove_suffix(1);
    text.remove_prefix(text.rfind(' ') + 1);
    while (!text.empty() && !server_inodes) {
      const std::size_t comma = text.find(',');
      server_inodes = text.substr(0, comma) == "serverino";
      text.remove_prefix(comma == text.npos ? text.size() : comma + 1);
    }
    break;
  }
  free(line);
  fclose(table);
  return server_inodes;
}

FolderKind KindOf(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return FolderKind::kLocal;
  if (IsFileSystem(fs, NFS_SUPER_MAGIC)) return FolderKind::kNfs;
  if (IsFileSystem(fs, CIFS_SUPER_MAGIC) || IsFileSystem(fs, SMB2_SUPER_MAGIC))
    return UsesServerInodes(fd) ? FolderKind::kSmb
                                : FolderKind::kSmbWithoutServerInodes;
  return FolderKind::kLocal;
}

bool IsSmb(FolderKind kind) {
  return kind == FolderKind::kSmb ||
         kind == FolderKind::kSmbWithoutServerInodes;
}

// True where the server's own numbers tell which file a name leads to.
bool TellsFilesApart(FolderKind kind) {
  return kind != FolderKind::kSmbWithoutServerInodes;
}

// The one folder of the rename, opened once: every step goes through the
// handle, so that nothing another program does to the path meanwhile (a
// symbolic link swapped, a folder moved) can split the run across two
// folders.
struct Folder {
  int fd;
  std::string path;  // as the caller named it, "" for the current one
  FolderKind kind;
};

std::string PathOf(const Folder& at, const std::string& name) {
  return at.path + name;
}

// An answer of the file system about one name.
struct Answer {
  OsStatus status;
  std::optional<Entry> entry;
};

// The entry that |name| leads to, with its attributes asked of the server.
// Which entry that is, a client with a cache answers from what it knows:
// see Refresh and AskMoved.
Answer Ask(const Folder& at, const std::string& name) {
  struct statx x;
  if (statx(at.fd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
            STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_SIZE,
            &x) != 0)
    return {LastError(), std::nullopt};
  return {kOk, Entry{makedev(x.stx_dev_major, x.stx_dev_minor), x.stx_ino,
                     x.stx_mode, x.stx_nlink, static_cast<off_t>(x.stx_size)}};
}

// Makes an NFS client ask the server whether the folder changed since it
// last knew; where it did, the client looks each name up on the server
// again before it answers for it, so that what another client did to a
// name is seen by the next Ask.
void Refresh(const Folder& at) {
  if (at.kind != FolderKind::kNfs) return;
  struct statx x;
  statx(at.fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
        STATX_CTIME | STATX_SIZE, &x);
}

// What |aside|, a private name that this run has just given an entry by a
// rename, leads to on the server. An NFS client keeps, under a name that it
// moved itself, the file it knew under the old one, even where the server
// moved another client's file there, and takes the folder's change for its
// own; an exclusive create of the name makes it look the name up on the
// server, which then refuses the create. Where the name is gone, the create
// makes an empty private file, which goes again at once. This costs one
// lookup, whatever the folder holds, and needs no right to list it.
Answer AskMoved(const Folder& at, const std::string& aside) {
  if (at.kind == FolderKind::kNfs) {
    const int fd =
        openat(at.fd, aside.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd >= 0) {
      close(fd);
      unlinkat(at.fd, aside.c_str(), 0);
      return {FromErrno(ENOENT), std::nullopt};
    }
    if (errno != EEXIST) return {LastError(), std::nullopt};
  }
  return Ask(at, aside);
}

bool SameEntry(const Entry& a, const Entry& b) {
  return a.dev == b.dev && a.ino == b.ino;
}

// A stop signal interrupts no step of the cleanup.
template <typename Call>
int Retried(Call call) {
  int result;
  do result = call();
  while (result != 0 && errno == EINTR);
  return result;
}

// Takes |name| in |at| away if it is still the entry that |ours|
// recognises. The name is first moved aside under a private name, all at
// once on the server: what bore the name at that instant now bears only
// the private name, which no other program uses, so the check that follows
// and the removal look at one and the same entry. What is not ours goes
// back under |name| by a hard link, which never replaces what came
// meanwhile, or, where that cannot be done, stays aside.
template <typename Ours>
Removal TakeAway(const Folder& at, const std::string& name, Ours ours) {
  const std::string moved = PrivateName();
  if (Retried([&] {
        return renameat(at.fd, name.c_str(), at.fd, moved.c_str());
      }) != 0) {
    if (errno == ENOENT) return {Removal::kGone};
    const OsStatus failed = LastError();
    return {Removal::kStuck, failed, Ask(at, name).entry};
  }
  const std::string aside = PathOf(at, moved);
  const Answer there = AskMoved(at, moved);
  if (there.entry && ours(*there.entry)) {
    if (Retried([&] { return unlinkat(at.fd, moved.c_str(), 0); }) != 0)
      return {Removal::kKept, LastError(), there.entry, aside};
    return {Removal::kRemoved, kOk, there.entry, aside};
  }
  // Unknown, it stays aside: a hard link goes by the file this machine
  // believes to be there, which may be another.
  if (!there.entry) return {Removal::kAside, there.status, std::nullopt, aside};
  if (Retried([&] {
        return linkat(at.fd, moved.c_str(), at.fd, name.c_str(), 0);
      }) == 0) {
    Retried([&] { return unlinkat(at.fd, moved.c_str(), 0); });
    return {Removal::kPutBack, kOk, there.entry};
  }
  return {Removal::kAside, LastError(), there.entry, aside};
}

// True when the name at |aside|, which the file |linked| had besides |to|,
// is gone after its removal. An SMB server keeps the removed name of a file
// that another program holds open until it is closed. The file's link count
// under its other name tells; only where other links came or went meanwhile
// is the removed name itself looked up, which costs Samba a read of the
// whole folder, as any name that does not exist does.
bool NameWent(const Folder& at, const std::string& aside, const Entry& linked,
              const std::string& to) {
  const Answer file = Ask(at, to);
  if (file.entry && SameEntry(*file.entry, linked) &&
      file.entry->links + 1 == linked.links)
    return true;
  return !Ask(at, aside.substr(at.path.size())).entry;
}

// True for the errors by which a file system says that it keeps no hard
// links, or none more for this file. A Samba share whose own disk keeps
// none (FAT) answers with access denied.
bool LinksRefused(int code, FolderKind kind) {
  return code == EPERM || code == EOPNOTSUPP || code == ENOSYS ||
         code == EMLINK || (code == EACCES && IsSmb(kind));
}

// A directory is renamed after a check that the new name is free: a rename
// of a directory replaces at most an empty directory, which holds nothing to
// lose, and file systems that refuse a rename onto an existing directory
// (FAT) rename it all the same.
RenameResult RenameDirectory(const Folder& at, const std::string& from,
                             const std::string& to) {
  Refresh(at);
  const Answer before = Ask(at, to);
  if (before.entry) return {FromErrno(EEXIST)};
  if (before.status.error != OsError::kNotFound) return {before.status};
  if (renameat(at.fd, from.c_str(), at.fd, to.c_str()) == 0) return {kOk};
  // Whatever appeared under the new name meanwhile stays; with nothing
  // there, the error is the rename's own (a link to a directory, named with
  // a trailing slash, is no directory).
  const int code = errno;
  Refresh(at);
  if (Ask(at, to).entry) return {FromErrno(EEXIST)};
  return {RenameError(code)};
}

// Anything but a directory is first linked under the new name. The server
// itself refuses a hard link onto a name that exists, on NFS and SMB as on
// local file systems, so nothing is ever replaced. Then the old name is
// taken away, but only while it still leads to the same file and the file
// still bears the new name (TakeAway): a version that another program
// saves under the old name meanwhile stays under it. Nothing when the file
// system keeps no hard links.
std::optional<RenameResult> RenameByLink(const Folder& at,
                                         const std::string& from,
                                         const std::string& to) {
  if (linkat(at.fd, from.c_str(), at.fd, to.c_str(), 0) != 0) {
    if (LinksRefused(errno, at.kind)) return std::nullopt;
    if (errno == EINTR && StopsDeferred::Stopped())
      return RenameResult{{OsError::kStopped, 0}};
    return RenameResult{LastError()};
  }
  // The file now bears both names; a stop signal waits until it bears one.
  // The client's own answer for the name it has just linked is the file
  // that it linked.
  const std::string new_path = PathOf(at, to);
  const Answer linked = Ask(at, to);
  if (!linked.entry)
    return RenameResult{linked.status, Leftover::kSecondName, linked.status,
                        new_path};
  // One name goes only while the file still bears the other: another
  // program may take that from it meanwhile, and other hard links may come
  // and go.
  const auto still_bearing = [&](const std::string& other) {
    return [&at, &linked, other](const Entry& now) {
      if (!SameEntry(now, *linked.entry)) return false;
      Refresh(at);
      const Answer there = Ask(at, other);
      return there.entry && SameEntry(*there.entry, *linked.entry);
    };
  };
  Removal old_name = TakeAway(at, from, still_bearing(to));
  if (old_name.how == Removal::kRemoved && IsSmb(at.kind) &&
      !NameWent(at, old_name.aside, *linked.entry, to))
    old_name = {
        Removal::kKept, {OsError::kBusy, EBUSY}, old_name.what, old_name.aside};
  if (std::optional<RenameResult> done =
          AfterOldNameTaken(old_name, *linked.entry))
    return done;
  // The old name cannot be taken away: the new one goes again, if it still
  // leads to the file.
  const Removal undone = TakeAway(at, to, still_bearing(from));
  return AfterNewNameTakenBack(undone, *linked.entry, old_name.why, new_path);
}

// Where the file system keeps no hard links, or cannot tell which file a
// name leads to, the new name is reserved by an empty placeholder, made
// with an exclusive create that the server refuses when the name exists,
// and closed at once: NFS moves an open file aside (.nfs...) when something
// is renamed onto it, and the name would be free for that moment. The
// rename moves whatever bears the old name at that instant, so a version
// saved under the old name meanwhile is moved, not lost; and it replaces
// only the placeholder, which the server has just confirmed to be still
// there and empty: creating fails while it stands, and no other user may
// write into it. One window remains, between that answer and the rename,
// of a few microseconds locally and one round trip to a server: an entry
// that another program renames over the placeholder then, or data that a
// program of the same user or root writes into it, is replaced. Without
// the server's inode numbers (SMB), an empty file that another client puts
// in the placeholder's place cannot be told from it either.
RenameResult RenameOntoPlaceholder(const Folder& at, const std::string& from,
                                   const std::string& to) {
  const std::string new_path = PathOf(at, to);
  const int fd =
      openat(at.fd, to.c_str(),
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
    // Moved aside, it would have a number of its own, and then it could not
    // be told from another's: it stays where it is.
    if (!TellsFilesApart(at.kind))
      return {failed, Leftover::kUnconfirmed, kOk, new_path};
    const Removal back = TakeAway(at, to, [&](const Entry& now) {
      return StillOurPlaceholder(now, reserved);
    });
    return AfterPlaceholderTakenBack(back, reserved, failed, new_path);
  };
  if (StopsDeferred::Stopped()) return take_back({OsError::kStopped, 0});

  // Still there, still ours, still empty, as the server says: only then
  // may the rename replace it. Replaced or written into means that the name
  // is taken, and what took it stays, and so does the old name.
  Refresh(at);
  const Answer now = Ask(at, to);
  if (!now.entry) {
    if (now.status.error == OsError::kNotFound)
      return {{OsError::kReservationLost, 0}};
    return take_back(now.status);
  }
  if (!StillOurPlaceholder(*now.entry, reserved)) return {FromErrno(EEXIST)};

  if (renameat(at.fd, from.c_str(), at.fd, to.c_str()) == 0) return {kOk};
  if (errno == EINTR && StopsDeferred::Stopped())
    return take_back({OsError::kStopped, 0});
  return take_back(RenameError(errno));
}

}  // namespace

bool StillOurPlaceholder(const Entry& now, const Entry& reserved) {
  return SameEntry(now, reserved) && S_ISREG(now.mode) && now.size == 0 &&
         now.links == 1;
}

std::optional<RenameResult> AfterOldNameTaken(const Removal& old_name,
                                              const Entry& linked) {
  switch (old_name.how) {
    case Removal::kRemoved:
    case Removal::kGone:
      return RenameResult{kOk};
    case Removal::kPutBack:
      // Another program's save is back under the old name, and the file
      // bears the new one; or the file itself is back, because another
      // program has taken the new name from it meanwhile.
      if (!SameEntry(*old_name.what, linked)) return RenameResult{kOk};
      return RenameResult{FromErrno(EEXIST)};
    case Removal::kAside:
      if (old_name.what && SameEntry(*old_name.what, linked))
        return RenameResult{FromErrno(EEXIST), Leftover::kFileAside,
                            old_name.why, old_name.aside};
      return RenameResult{
          kOk,
          old_name.what ? Leftover::kTheirsOfOld : Leftover::kOldUnconfirmed,
          old_name.why, old_name.aside};
    case Removal::kKept:
      return RenameResult{kOk, Leftover::kSecondName, old_name.why,
                          old_name.aside};
    case Removal::kStuck:
      break;
  }
  return std::nullopt;
}

RenameResult AfterNewNameTakenBack(const Removal& undone, const Entry& linked,
                                   const OsStatus& stuck,
                                   const std::string& new_path) {
  switch (undone.how) {
    case Removal::kRemoved:
    case Removal::kGone:
    case Removal::kPutBack:  // not the file any more: another's, kept
      return {stuck};
    case Removal::kAside:
      if (undone.what && !SameEntry(*undone.what, linked))
        return {stuck, Leftover::kTheirsOfNew, kOk, undone.aside};
      [[fallthrough]];
    case Removal::kKept:
      return {stuck, Leftover::kSecondName, undone.why, undone.aside};
    case Removal::kStuck:
      break;
  }
  return {stuck, Leftover::kSecondName, undone.why, new_path};
}

RenameResult AfterPlaceholderTakenBack(const Removal& back,
                                       const Entry& reserved,
                                       const OsStatus& failed,
                                       const std::string& new_path) {
  switch (back.how) {
    case Removal::kRemoved:
    case Removal::kGone:
    case Removal::kPutBack:  // another's, kept
      return {failed};
    case Removal::kAside:
      if (back.what) return {failed, Leftover::kTheirsOfNew, kOk, back.aside};
      return {failed, Leftover::kUnconfirmed, back.why, back.aside};
    case Removal::kStuck:
      return {failed,
              back.what && StillOurPlaceholder(*back.what, reserved)
                  ? Leftover::kPlaceholder
                  : Leftover::kUnconfirmed,
              back.why, new_path};
    case Removal::kKept:
      return {failed, Leftover::kPlaceholder, back.why, back.aside};
  }
  return {failed};
}

RenameResult RenameWithoutReplaceFlag(const std::string& folder,
                                      const std::string& from,
                                      const std::string& to) {
  const Fd handle(open(folder.empty() ? "." : folder.c_str(),
                       O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (handle.get() < 0) return {LastError()};
  const Folder at{handle.get(), folder, KindOf(handle.get())};

  struct stat source;
  if (fstatat(at.fd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0)
    return {LastError()};
  if (S_ISDIR(source.st_mode)) return RenameDirectory(at, from, to);
  // Another run's placeholder is not a file to stamp.
  if (IsPlaceholder(source)) return {{OsError::kPlaceholder, 0}};

  const StopsDeferred stops;
  std::optional<RenameResult> result;
  if (TellsFilesApart(at.kind)) result = RenameByLink(at, from, to);
  if (!result) result = RenameOntoPlaceholder(at, from, to);
  // Once renamed, the run has done what it was asked: a stop signal that
  // came meanwhile is too late to stop it.
  if (result->status.error == OsError::kNone) StopsDeferred::Forget();
  return *result;
}

bool NamesAPlaceholder(const std::string& name) {
  struct stat entry;
  return fstatat(AT_FDCWD, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         IsPlaceholder(entry);
}

bool IsPrivateName(std::string_view name) {
  return name.starts_with(kPrivatePrefix);
}

std::vector<std::string> PrivateNamesOf(const std::string& name) {
  std::vector<std::string> found;
  const auto [folder, entry] = SplitPath(name);
  struct stat file;
  if (fstatat(AT_FDCWD, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
      file.st_nlink < 2)
    return found;
  DIR* const listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return found;
  while (const struct dirent* other = readdir(listing)) {
    struct stat there;
    if (IsPrivateName(other->d_name) &&
        fstatat(dirfd(listing), other->d_name, &there, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        there.st_dev == file.st_dev && there.st_ino == file.st_ino)
      found.push_back(folder + other->d_name);
  }
  closedir(listing);
  return found;
}

void EndIfStopped() {
  if (stop_signal == 0) return;
  signal(stop_signal, SIG_DFL);
  raise(stop_signal);
}
