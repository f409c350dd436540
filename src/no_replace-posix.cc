// The rename that never replaces: one renameat2 call where the file system
// checks RENAME_NOREPLACE itself, and a fallback for NFS, SMB and the file
// systems whose kind cannot be told.

#include "no_replace-posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dated_name.h"
#include "errors-posix.h"
#include "fallback_outcome-posix.h"
#include "fs_kind-posix.h"
#include "path_syntax.h"
#include "termination-posix.h"

namespace {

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

// True for a name of the kind under which the fallback moves an entry aside
// for a moment: no other program uses such names.
bool IsPrivateName(std::string_view name) {
  return name.starts_with(kPrivatePrefix);
}

// A placeholder: an empty regular file with no permissions at all, so that
// no other user's program opens it for writing, and a second run of
// stempix knows it for what it is.
bool IsPlaceholder(mode_t mode, off_t size) {
  return S_ISREG(mode) && size == 0 && (mode & 07777) == 0;
}

// The one folder of the rename, opened once: every step goes through the
// handle, so that nothing another program does to the path meanwhile (a
// symbolic link swapped, a folder moved) can split the run across two
// folders.
struct Folder {
  int fd;
  std::string path;  // as the caller named it, "" for the current one
  KindTraits is;     // what its kind of file system does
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
OsStatus Refresh(const Folder& at) {
  if (!at.is.caches_names) return kOk;
  struct statx x;
  if (statx(at.fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
            STATX_CTIME | STATX_SIZE, &x) != 0)
    return LastError();
  return kOk;
}

// Ask after Refresh. Where the refresh fails, the client may answer from
// what it knew before: that answer is not taken, and the question counts as
// failed.
Answer AskFresh(const Folder& at, const std::string& name) {
  const OsStatus refreshed = Refresh(at);
  if (refreshed.error != OsError::kNone) return {refreshed, std::nullopt};
  return Ask(at, name);
}

// True when the answer says that nothing bears the name; a failed question
// says nothing.
bool Absent(const Answer& answer) {
  return !answer.entry && answer.status.error == OsError::kNotFound;
}

// What |private_name|, a private name that this run has just given an entry by
// a rename, leads to on the server. An NFS client keeps, under a name that it
// moved itself, the file it knew under the old one, even where the server
// moved another client's file there, and takes the folder's change for its
// own; an exclusive create of the name makes it look the name up on the
// server, which then refuses the create. Where the name is gone, the create
// makes an empty private file, which goes again at once; where it cannot be
// removed, |probe_left| says why. This costs one lookup, whatever the folder
// holds, and needs no right to list it.
Answer AskMoved(const Folder& at, const std::string& private_name,
                OsStatus& probe_left) {
  if (at.is.caches_names) {
    const int fd =
        openat(at.fd, private_name.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd >= 0) {
      close(fd);
      if (unlinkat(at.fd, private_name.c_str(), 0) != 0)
        probe_left = LastError();
      return {FromErrno(ENOENT), std::nullopt};
    }
    if (errno != EEXIST) return {LastError(), std::nullopt};
  }
  return Ask(at, private_name);
}

// A termination signal interrupts no step of the cleanup.
template <typename Call>
int Retried(Call call) {
  int result;
  do result = call();
  while (result != 0 && errno == EINTR);
  return result;
}

// What TakeAway's check says of the entry that it moved aside.
enum class Verdict { kOurs, kNotOurs, kNotKnown };

// Takes |name| in |at| away if it is still the entry that |ours|
// recognises. The name is first moved aside under |private_name| (whose path
// is |private_path|), worked out before the run changed anything, all at once
// on the server: what bore the name at that instant now bears only the private
// name, which no other program uses, so the check that follows and the removal
// look at one and the same entry. What is not ours, or what the check could not
// tell, goes back under |name| by a hard link, which never replaces what
// came meanwhile, or, where that cannot be done, stays aside. A call that
// failed may still have been done (a soft NFS mount gives up waiting for a
// server that did it, and a request sent again is answered ENOENT or
// EEXIST): the server is asked before the failure counts, and where that
// question fails too, the outcome is uncertain.
template <typename Ours>
Removal TakeAway(const Folder& at, const std::string& name,
                 const std::string& private_name,
                 const std::string& private_path, Ours ours) {
  if (Retried([&] {
        return renameat(at.fd, name.c_str(), at.fd, private_name.c_str());
      }) != 0) {
    const int code = errno;
    const OsStatus failed = LastError();
    const Answer done = AskFresh(at, private_name);
    if (!done.entry) {
      if (!Absent(done))
        return {Removal::kUncertain, done.status, std::nullopt, private_path};
      if (code == ENOENT) return {Removal::kGone};
      return {Removal::kNotMoved, failed, Ask(at, name).entry};
    }
  }
  OsStatus probe_left = kOk;
  const Answer there = AskMoved(at, private_name, probe_left);
  // Gone from under the private name: another program has moved it on.
  if (Absent(there))
    return {Removal::kMovedOn, probe_left, std::nullopt,
            probe_left.error == OsError::kNone ? std::string() : private_path};
  // Not known, it stays aside: a hard link goes by the file this machine
  // believes to be there, which may be another.
  if (!there.entry)
    return {Removal::kLeftAside, there.status, std::nullopt, private_path};
  OsStatus unsure = kOk;
  const Verdict verdict = ours(*there.entry, unsure);
  if (verdict == Verdict::kOurs) {
    if (Retried([&] { return unlinkat(at.fd, private_name.c_str(), 0); }) !=
        0) {
      const OsStatus failed = LastError();
      const Answer kept = AskFresh(at, private_name);
      if (!kept.entry && !Absent(kept))
        return {Removal::kMaybeNotRemoved, kept.status, there.entry,
                private_path};
      if (!Absent(kept))
        return {Removal::kNotRemoved, failed, there.entry, private_path};
    }
    return {Removal::kRemoved, kOk, there.entry, private_path};
  }
  if (Retried([&] {
        return linkat(at.fd, private_name.c_str(), at.fd, name.c_str(), 0);
      }) != 0) {
    const OsStatus failed = LastError();
    const Answer back = AskFresh(at, name);
    if (!back.entry && !Absent(back))
      return {Removal::kUncertain, back.status, there.entry, private_path};
    if (!back.entry || !SameEntry(*back.entry, *there.entry))
      return {Removal::kLeftAside, failed, there.entry, private_path};
  }
  if (Retried([&] { return unlinkat(at.fd, private_name.c_str(), 0); }) != 0) {
    const OsStatus failed = LastError();
    if (!Absent(AskFresh(at, private_name)))
      return {Removal::kPutBackAndAside, failed, there.entry, private_path};
  }
  // Back under the name: not ours, or, where the check could not tell, the
  // name stays as though it could not be moved.
  if (verdict == Verdict::kNotKnown)
    return {Removal::kNotMoved, unsure, there.entry};
  return {Removal::kPutBack, kOk, there.entry};
}

// True when the name at |removed|'s private path, which the file |linked|
// had besides |to|,
// is gone after its removal. The file's link count under its other name
// tells. An SMB server keeps the removed name of a file that another
// program holds open until it is closed; only where other links came or
// went meanwhile is the removed name itself looked up there, which costs
// Samba a read of the whole folder, as any name that does not exist does.
// An NFS client gives a file that a program on this machine holds open a
// name of its own (.nfs...) in place of the removed one, which it removes
// when the file is closed: the count is all there is to go by, and it is
// compared with the count that the server gave just before the removal
// (|removed|), so that links others make or take during the run do not
// count.
bool NameWent(const Folder& at, const Removal& removed, const Entry& linked,
              const std::string& to) {
  if (at.is.sees_the_disk) return true;
  const Answer file = Ask(at, to);
  const nlink_t before = at.is.renames_open_files_aside && removed.what
                             ? removed.what->links
                             : linked.links;
  if (file.entry && SameEntry(*file.entry, linked) &&
      file.entry->links + 1 == before)
    return true;
  if (at.is.renames_open_files_aside) return false;
  return Absent(Ask(at, removed.private_path.substr(at.path.size())));
}

// True for the errors by which a file system says that it keeps no hard
// links, or none more for this file. A Samba share whose own disk keeps
// none (FAT) answers with access denied.
bool LinksRefused(int code, const KindTraits& is) {
  return code == EPERM || code == EOPNOTSUPP || code == ENOSYS ||
         code == EMLINK ||
         (code == EACCES && is.refuses_links_with_access_denied);
}

// A directory is renamed after a check that the new name is free: a rename
// of a directory replaces at most an empty directory, which holds nothing to
// lose, and file systems that refuse a rename onto an existing directory
// (FAT) rename it all the same.
RenameResult RenameDirectory(const Folder& at, const std::string& from,
                             const std::string& to, const Entry& source) {
  const Answer before = AskFresh(at, to);
  if (before.entry) return {FromErrno(EEXIST)};
  if (before.status.error != OsError::kNotFound) return {before.status};
  if (renameat(at.fd, from.c_str(), at.fd, to.c_str()) == 0) return {kOk};
  // Whatever appeared under the new name meanwhile stays; with nothing
  // there, the error is the rename's own (a link to a directory, named with
  // a trailing slash, is no directory). A directory named without one can
  // only meet a file under the new name, which a stacked file system's
  // cache may not show yet.
  // A rename that failed may have been done all the same (a soft NFS
  // mount): the directory then bears the new name; where the question
  // fails too, the message names the new name.
  const int code = errno;
  const Answer after = AskFresh(at, to);
  if (after.entry && SameEntry(*after.entry, source)) return {kOk};
  if (!after.entry && !Absent(after))
    return {RenameError(code), Leftover::kUncertain, after.status,
            PathOf(at, to)};
  if (after.entry || (code == ENOTDIR && !from.ends_with('/')))
    return {FromErrno(EEXIST)};
  return {RenameError(code)};
}

// The names that a rename of a file may give, worked out before it changes
// anything: once the file bears two names, running out of memory must not
// keep the run from taking one away.
struct Names {
  std::string from;              // the old name, in the folder
  std::string to;                // the new name, in the folder
  std::string new_path;          // the new name, from where the run started
  std::string old_private;       // private names for the old name and for the
  std::string old_private_path;  // new one (or the placeholder), should they
  std::string new_private;       // go again, and their paths
  std::string new_private_path;
};

Names NamesFor(const Folder& at, const std::string& from,
               const std::string& to) {
  Names names{from, to, PathOf(at, to), PrivateName(), "", PrivateName(), ""};
  names.old_private_path = PathOf(at, names.old_private);
  names.new_private_path = PathOf(at, names.new_private);
  return names;
}

// The names in the folder held as |at|, but "." and "..": read through
// the held folder itself. Where the read fails, |failed| says why, and the
// names read until then are given.
std::vector<std::string> NamesIn(const Folder& at, OsStatus& failed) {
  std::vector<std::string> names;
  const int fd = openat(at.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    failed = LastError();
    return names;
  }
  DIR* const listing = fdopendir(fd);
  if (listing == nullptr) {
    failed = LastError();
    close(fd);
    return names;
  }
  errno = 0;
  while (const struct dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) failed = LastError();
  closedir(listing);
  return names;
}

// Whether |file| bears a name in |at| other than |but| and the private
// names: a read of the whole folder, made only where the old name went by
// another's hand while the run worked. A question that fails leaves it
// unknown, with |unsure| saying why.
Verdict BearsAnotherName(const Folder& at, const Entry& file,
                         const std::string& but, OsStatus& unsure) {
  OsStatus read = kOk;
  Verdict verdict = Verdict::kNotOurs;
  for (const std::string& name : NamesIn(at, read)) {
    if (name == but || IsPrivateName(name)) continue;
    const Answer there = Ask(at, name);
    if (there.entry && SameEntry(*there.entry, file)) return Verdict::kOurs;
    if (!there.entry && !Absent(there)) {
      unsure = there.status;
      verdict = Verdict::kNotKnown;
    }
  }
  if (verdict == Verdict::kNotOurs && read.error != OsError::kNone) {
    unsure = read;
    verdict = Verdict::kNotKnown;
  }
  return verdict;
}

// Anything but a directory is first linked under the new name. The server
// itself refuses a hard link onto a name that exists, on NFS and SMB as on
// local file systems, so nothing is ever replaced. Then the old name is
// taken away, but only while it still leads to the same file and the file
// still bears the new name (TakeAway): a version that another program
// saves under the old name meanwhile stays under it. |links_before| is the
// file's link count before the run. Nothing when the file system keeps no
// hard links.
std::optional<RenameResult> RenameByLink(const Folder& at, const Names& n,
                                         const Entry& source) {
  if (linkat(at.fd, n.from.c_str(), at.fd, n.to.c_str(), 0) != 0) {
    const int code = errno;
    if (LinksRefused(code, at.is)) return std::nullopt;
    if (code == EINTR && TerminationsDeferred::Terminated())
      return RenameResult{{OsError::kTerminated, 0}};
    // A request sent again after a link that was made gets EEXIST, never
    // ENOENT: that is the server's own refusal.
    if (code == EEXIST || code == ENOENT) return RenameResult{FromErrno(code)};
    // A link that failed may have been made all the same: a soft NFS
    // mount gives up waiting for a server that made it. Made, the new
    // name leads to the file; where the question fails too, the message
    // names the new name.
    const Answer made = AskFresh(at, n.to);
    if (!made.entry && !Absent(made))
      return RenameResult{RenameError(code), Leftover::kUncertain, made.status,
                          n.new_path};
    // What bears the old name now may be another version than the one
    // asked about before (a save meanwhile): linked, it is renamed.
    if (made.entry && !SameEntry(*made.entry, source)) {
      const Answer old = AskFresh(at, n.from);
      if (!old.entry && !Absent(old))
        return RenameResult{RenameError(code), Leftover::kUncertain, old.status,
                            n.new_path};
      if (!old.entry || !SameEntry(*old.entry, *made.entry))
        return RenameResult{RenameError(code)};
    }
    if (!made.entry) return RenameResult{RenameError(code)};
  }
  // The file now bears both names; a termination waits until it bears one.
  // The client's own answer for the name it has just linked is the file
  // that it linked.
  const Answer linked = Ask(at, n.to);
  if (!linked.entry)
    return RenameResult{linked.status, Leftover::kSecondName, linked.status,
                        n.new_path};
  // One name goes only while the file still bears the other: another
  // program may take that from it meanwhile, and other hard links may come
  // and go. A question that fails leaves it to the caller.
  const auto still_bearing = [&](const std::string& other) {
    return [&at, &linked, other](const Entry& now, OsStatus& unsure) {
      if (!SameEntry(now, *linked.entry)) return Verdict::kNotOurs;
      const Answer there = AskFresh(at, other);
      if (there.entry && SameEntry(*there.entry, *linked.entry))
        return Verdict::kOurs;
      if (there.entry || Absent(there)) return Verdict::kNotOurs;
      unsure = there.status;
      return Verdict::kNotKnown;
    };
  };
  Removal old_name = TakeAway(at, n.from, n.old_private, n.old_private_path,
                              still_bearing(n.to));
  if (old_name.how == Removal::kUncertain)
    return RenameResult{old_name.why, Leftover::kUncertain, old_name.why,
                        n.new_path, old_name.private_path};
  if (old_name.how == Removal::kRemoved &&
      !NameWent(at, old_name, *linked.entry, n.to)) {
    if (at.is.renames_open_files_aside)
      return RenameResult{kOk, Leftover::kUntilClosed, {OsError::kBusy, EBUSY}};
    old_name = {Removal::kNotRemoved,
                {OsError::kBusy, EBUSY},
                old_name.what,
                old_name.private_path};
  }
  if (old_name.how == Removal::kGone || old_name.how == Removal::kMovedOn) {
    // The old name went by another's hand. Unless the file now bears no
    // more names than before the run, another run or program has given it
    // one meanwhile: it is renamed, and the new name goes again, while the
    // file still bears another name that is no private one: another run's
    // private name may go as this one's does.
    const Answer now = Ask(at, n.to);
    if (!now.entry && !Absent(now))
      return RenameResult{now.status, Leftover::kUncertain, now.status,
                          n.new_path};
    if (!now.entry || !SameEntry(*now.entry, *linked.entry) ||
        now.entry->links > source.links) {
      const Removal undone =
          TakeAway(at, n.to, n.new_private, n.new_private_path,
                   [&](const Entry& there, OsStatus& unsure) {
                     if (!SameEntry(there, *linked.entry))
                       return Verdict::kNotOurs;
                     return BearsAnotherName(at, there, n.to, unsure);
                   });
      // The file itself is back: it bears the new name and no other.
      if (undone.how == Removal::kPutBack &&
          SameEntry(*undone.what, *linked.entry))
        return RenameResult{kOk};
      if (undone.how == Removal::kPutBackAndAside &&
          SameEntry(*undone.what, *linked.entry))
        return RenameResult{kOk, Leftover::kSecondName, undone.why,
                            undone.private_path};
      RenameResult result = AfterNewNameTakenBack(
          undone, *linked.entry, {OsError::kRenamedMeanwhile, 0}, n.new_path);
      if (result.left == Leftover::kNone && !old_name.private_path.empty())
        result = {result.status, Leftover::kEmptyFile, old_name.why,
                  old_name.private_path};
      return result;
    }
  }
  if (std::optional<RenameResult> done =
          AfterOldNameTaken(old_name, *linked.entry))
    return done;
  // The old name cannot be taken away: the new one goes again, if it still
  // leads to the file.
  const Removal undone = TakeAway(at, n.to, n.new_private, n.new_private_path,
                                  still_bearing(n.from));
  return AfterNewNameTakenBack(undone, *linked.entry, old_name.why, n.new_path);
}

// Where the file system keeps no hard links, or cannot tell which file a
// name leads to, the new name is reserved by an empty placeholder, made
// with an exclusive create that the server refuses when the name exists,
// and closed at once: NFS moves an open file aside (.nfs...) when something
// is renamed onto it, and the name would be free for that moment. The
// rename moves whatever bears the old name at that instant, so a version
// saved under the old name meanwhile is moved, not lost, however stale the
// caches that a stacked file system answers from; and it replaces only the
// placeholder, which the server has just confirmed to be still there and
// empty: creating fails while it stands, and no other user may write into
// it. One window remains, between that answer and the rename, of a few
// microseconds locally and one round trip to a server (longer where a
// stacked file system answers from a cache): an entry that another program
// renames over the placeholder then, or data that a program of the same
// user or root writes into it, is replaced. Where numbers do not last, an
// empty file that another client puts in the placeholder's place cannot be
// told from it either.
RenameResult RenameOntoPlaceholder(const Folder& at, const Names& n,
                                   const Entry& source) {
  const int fd =
      openat(at.fd, n.to.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    // An exclusive create that failed may have been done all the same (a
    // soft NFS mount): whatever bears the name now is named.
    const int code = errno;
    if (code == EEXIST || code == EINTR) return {FromErrno(code)};
    const Answer there = AskFresh(at, n.to);
    if (Absent(there)) return {FromErrno(code)};
    return {FromErrno(code), Leftover::kUncertain,
            there.entry ? FromErrno(code) : there.status, n.new_path};
  }
  struct stat made;
  const bool known = fstat(fd, &made) == 0;
  const OsStatus unknown = known ? kOk : LastError();
  close(fd);
  // Without its identity the placeholder cannot be told from another's
  // entry: it stays, and the message says so.
  if (!known)
    return {unknown, Leftover::kPlaceholderOrTheirs, unknown, n.new_path};
  const Entry reserved{made.st_dev, made.st_ino, made.st_mode, 1, 0};
  const bool numbers_last = at.is.numbers_last;
  const auto take_back = [&](const OsStatus& failed) -> RenameResult {
    // Moved aside, it would have a number of its own, and then it could not
    // be told from another's: it stays where it is.
    if (!numbers_last)
      return {failed, Leftover::kPlaceholderOrTheirs, kOk, n.new_path};
    const Removal back =
        TakeAway(at, n.to, n.new_private, n.new_private_path,
                 [&](const Entry& now, OsStatus&) {
                   return IsOurPlaceholder(now, reserved, numbers_last)
                              ? Verdict::kOurs
                              : Verdict::kNotOurs;
                 });
    return AfterPlaceholderTakenBack(back, reserved, failed, n.new_path);
  };
  if (TerminationsDeferred::Terminated())
    return take_back({OsError::kTerminated, 0});

  // Still there, still ours, still empty, as the server says: only then
  // may the rename replace it. Replaced or written into means that the name
  // is taken, and what took it stays, and so does the old name.
  const Answer now = AskFresh(at, n.to);
  if (!now.entry) {
    if (now.status.error == OsError::kNotFound)
      return {{OsError::kReservationLost, 0}};
    return take_back(now.status);
  }
  if (!IsOurPlaceholder(*now.entry, reserved, numbers_last))
    return {FromErrno(EEXIST)};

  if (renameat(at.fd, n.from.c_str(), at.fd, n.to.c_str()) == 0) return {kOk};
  const int code = errno;
  if (code == EINTR && TerminationsDeferred::Terminated())
    return take_back({OsError::kTerminated, 0});
  // A rename that failed may have been done all the same: a soft NFS mount
  // gives up waiting for a server that did it. Where numbers last, the new
  // name then leads to the file.
  // Where the question fails too, or the name leads to neither the file
  // nor the placeholder, the message names the new name.
  if (numbers_last) {
    const Answer there = AskFresh(at, n.to);
    if (there.entry && SameEntry(*there.entry, source)) return {kOk};
    if ((!there.entry && !Absent(there)) ||
        (there.entry && !SameEntry(*there.entry, reserved)))
      return {RenameError(code), Leftover::kUncertain,
              there.entry ? RenameError(code) : there.status, n.new_path};
  }
  return take_back(RenameError(code));
}

// What another run of the same rename left in |at|: a dated name of |from|,
// other than |but|, that leads to the same file as another name. With
// |file|, the file that |from| leads to: what a run ended by force after
// its link left, or what another run at work has just given it. Without,
// where |from| is gone: a dated name of a file that also bears a private
// name, as a run ended by force after moving the old name aside leaves. It
// costs a read of the whole folder, and one question for each dated name
// of |from| and, without |file|, for each private name. (A placeholder that
// a run ended by force left under another dated name is not looked for:
// that would cost every run on the placeholder way such a read, which the
// server answers with the attributes of every entry.)
struct OtherRun {
  std::string dated = {};         // the dated name's path, "" for none
  std::string private_path = {};  // without |file|: the private name's path
  OsStatus unsure = kOk;  // where nothing was found: why the folder could
                          // not be read through, or a question failed
};

OtherRun LeftByAnotherRun(const Folder& at, const std::string& from,
                          std::string_view but,
                          const std::optional<Entry>& file) {
  OtherRun found;
  const NameParts parts = SplitName(from, kPosixNameRules);
  std::vector<std::string> dated;
  std::vector<std::string> private_names;
  for (const std::string& name : NamesIn(at, found.unsure)) {
    if (name != but && IsDatedFormOf(name, parts)) dated.emplace_back(name);
    if (!file && IsPrivateName(name)) private_names.emplace_back(name);
  }
  const auto ask = [&](const std::string& name) {
    const Answer there = Ask(at, name);
    if (!there.entry && !Absent(there)) found.unsure = there.status;
    return there.entry;
  };
  // The names the dated name must share a file with: the private names'
  // paths and files, or the file itself.
  std::vector<std::pair<std::string, Entry>> others;
  if (file) others.emplace_back("", *file);
  if (!dated.empty())
    for (const std::string& name : private_names)
      if (const std::optional<Entry> there = ask(name))
        others.emplace_back(PathOf(at, name), *there);
  for (const std::string& name : dated) {
    const std::optional<Entry> there = ask(name);
    if (!there) continue;
    for (const auto& [other, entry] : others)
      if (SameEntry(*there, entry)) return {PathOf(at, name), other};
  }
  return found;
}

// A refusal because the new name is taken, with nothing said of it yet.
bool JustTaken(const RenameResult& result) {
  return result.status.error == OsError::kExists &&
         result.left == Leftover::kNone;
}

// What a rename that found the new name taken says of it. Both names are
// looked at once, as the old name may go between two looks; where a
// question fails, the message names the new name. The new name may be the
// file's own: a second name under both names (a hard link, such as a run
// ended by force after linking leaves); or, where the old name is gone and
// the new one leads to |file| (known to the way with hard links), a link
// made but answered EEXIST, as a request sent again is, while another run
// took the old name. Else it may be another run's placeholder.
RenameResult AfterNewNameTaken(const Folder& at, const std::string& from,
                               const std::string& to, const OsStatus& taken,
                               const Entry* file) {
  const Answer old = AskFresh(at, from);
  const Answer now = AskFresh(at, to);
  if (!old.entry && !Absent(old))
    return {taken, Leftover::kUncertain, old.status, PathOf(at, to)};
  if (!now.entry && !Absent(now))
    return {taken, Leftover::kUncertain, now.status, PathOf(at, to)};
  if (old.entry && now.entry && SameEntry(*old.entry, *now.entry))
    return {{OsError::kSameFile, taken.code}};
  if (file && !old.entry && now.entry && SameEntry(*now.entry, *file))
    return {taken, Leftover::kSecondName, kOk, PathOf(at, to)};
  if (now.entry && IsPlaceholder(now.entry->mode, now.entry->size))
    return {{OsError::kTakenByPlaceholder, taken.code}};
  return {taken};
}

// The fallback in the folder held as |at|.
RenameResult RenameInHeldFolder(const Folder& at, const std::string& from,
                                const std::string& to) {
  const Answer source = Ask(at, from);
  if (!source.entry) return {source.status};
  if (S_ISDIR(source.entry->mode)) {
    const RenameResult result = RenameDirectory(at, from, to, *source.entry);
    return JustTaken(result)
               ? AfterNewNameTaken(at, from, to, result.status, nullptr)
               : result;
  }
  // Another run's placeholder is not a file to stamp.
  if (IsPlaceholder(source.entry->mode, source.entry->size))
    return {{OsError::kPlaceholder, 0}};
  // A file that already bears a dated name is not dated again; looked for
  // only where it bears more than one name. Where that cannot be learnt,
  // nothing is changed: a second dated name would go untold.
  if (source.entry->links > 1) {
    const OtherRun other = LeftByAnotherRun(at, from, to, source.entry);
    if (!other.dated.empty())
      return {{OsError::kAlreadyDated, 0},
              Leftover::kEarlierName,
              kOk,
              other.dated};
    if (other.unsure.error != OsError::kNone) return {other.unsure};
  }

  const Names names = NamesFor(at, from, to);
  const TerminationsDeferred terminations;
  std::optional<RenameResult> result;
  const Entry* linked = nullptr;  // the file, where the way links it
  if (at.is.tells_files_apart) result = RenameByLink(at, names, *source.entry);
  if (result) linked = &*source.entry;
  if (!result) result = RenameOntoPlaceholder(at, names, *source.entry);
  // Once renamed, the run has done what it was asked: a termination that
  // came meanwhile is too late to stop it.
  if (result->status.error == OsError::kNone) TerminationsDeferred::Forget();
  return JustTaken(*result)
             ? AfterNewNameTaken(at, from, to, result->status, linked)
             : *result;
}

Fd HoldFolder(const std::string& folder) {
  return Fd(open(folder.empty() ? "." : folder.c_str(),
                 O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

RenameResult RenameWithoutReplaceFlag(const std::string& folder,
                                      const std::string& from,
                                      const std::string& to) {
  const Fd handle = HoldFolder(folder);
  if (handle.get() < 0) return {LastError()};
  return RenameInHeldFolder(
      {handle.get(), folder, TraitsOf(FsKindOf(handle.get()))}, from, to);
}

RenameResult RenameNoReplace(const std::string& from, const std::string& to) {
  // A name that ends in a slash already means a directory to the kernel.
  const auto [folder, to_entry] = SplitPath(to);
  const std::string from_entry = from.substr(folder.size());
  const Fd handle = HoldFolder(folder);
  if (handle.get() < 0) return {LastError()};
  const Folder at{handle.get(), folder, TraitsOf(FsKindOf(handle.get()))};
  if (at.is.checks_no_replace) {
    if (renameat2(at.fd, from_entry.c_str(), at.fd, to_entry.c_str(),
                  RENAME_NOREPLACE) == 0)
      return {kOk};
    // EINVAL is also how a file system says that it does not know the
    // flag; the fallback then either does the rename or finds the real
    // reason.
    const int code = errno;
    if (code == EEXIST)
      return AfterNewNameTaken(at, from_entry, to_entry, RenameError(code),
                               nullptr);
    if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP)
      return {RenameError(code)};
  }
  return RenameInHeldFolder(at, from_entry, to_entry);
}

// The folder part of |name|, "" when it has none, and its last element with
// any separators at its end.
std::pair<std::string, std::string> SplitPath(const std::string& name) {
  const std::size_t start = LastElementStart(
      WithoutTrailingSeparators(name, kPosixNameRules), kPosixNameRules);
  return {name.substr(0, start), name.substr(start)};
}

std::optional<KilledRun> LeftByAnotherRun(const std::string& name) {
  const auto [folder, entry] = SplitPath(name);
  const Fd handle = HoldFolder(folder);
  if (handle.get() < 0) return std::nullopt;
  // The search asks and reads the folder, whatever its kind.
  const OtherRun other =
      LeftByAnotherRun({handle.get(), folder, KindTraits{}}, entry, "", {});
  if (other.dated.empty()) return std::nullopt;
  return KilledRun{other.dated, other.private_path};
}
