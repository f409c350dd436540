// The rename that never replaces. Where the file system checks
// RENAME_NOREPLACE itself, one call; elsewhere a fallback: NFS refuses the
// flag, the kernel's SMB client takes it but checks it only against its own
// cache, and a stacked file system (FUSE, 9p) may pass it to a share.
#ifndef STEMPIX_NO_REPLACE_POSIX_H_
#define STEMPIX_NO_REPLACE_POSIX_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os_status.h"

// Renames |from| to |to|, a name in the same folder, never replacing an entry
// that already has the name |to|. The folder is opened once, and its file
// system asked through that handle whether it checks the flag itself; the
// rename then goes through the same handle. On failure nothing is changed,
// but for what the result's |left| reports.
RenameResult RenameNoReplace(const std::string& from, const std::string& to);

// The folder part of |name|, "" when it has none, and its last element with
// any separators at its end.
std::pair<std::string, std::string> SplitPath(const std::string& name);

// Renames |from| to |to|, two entries of |folder| ("" for the current one,
// else ending in a slash), never replacing an entry that has the name |to|.
// A file is linked under the new name, which the server refuses when the
// name is taken, and then loses its old name while that still leads to it;
// where hard links cannot be had, or the file system cannot say which file
// a name leads to, the file is renamed onto an empty placeholder that
// reserves the new name. A directory is renamed after a check that the new
// name is free. On failure nothing is changed, but for what the result's
// |left| reports.
RenameResult RenameWithoutReplaceFlag(const std::string& folder,
                                      const std::string& from,
                                      const std::string& to);

// What a run of stempix that was ended by force while it renamed |name|
// left, where |name| is gone: the dated name that it gave the file, which
// still bears the run's private name (see LeftByAKilledRun, os.h).
std::optional<KilledRun> LeftByAnotherRun(const std::string& name);

// An entry as the file system's server describes it.
struct Entry {
  dev_t dev;
  ino_t ino;
  mode_t mode;
  nlink_t links;
  off_t size;
};

// How taking one name away went.
struct Removal {
  enum How {
    kRemoved,       // it was ours, and it is gone
    kGone,          // nothing bore the name any more
    kMovedAway,     // moved aside, it was gone from there at once: another
                    // program moved it on; this run's own empty file lies at
                    // |aside| where that is not empty
    kPutBack,       // not ours: it bears the name again
    kPutBackTwice,  // not ours: it bears the name again, and still also the
                    // private name |aside|, which could not be removed
    kAside,         // not ours, or not known: it lies at |aside|
    kStuck,         // it could not be moved: it still bears the name
    kKept,          // ours, but it could not be removed: it lies at |aside|
    kUnknown,       // a call failed and so did the question whether it was
                    // done: it bears the name or |aside|, or both
  } how;
  OsStatus why = kOk;              // why it is not gone
  std::optional<Entry> what = {};  // what it was, as the server said
  std::string aside = {};          // the private name's path (also when
                                   // removed)
};

// The link way's outcome once the old name was to be taken from the file
// |linked|, which now also bears the new name; nothing when the old name
// could not be moved, and the new name must go again.
std::optional<RenameResult> AfterOldNameTaken(const Removal& old_name,
                                              const Entry& linked);

// The link way's outcome once the old name could not be moved (|stuck| says
// why) and the new name |new_path| was to be taken back from |linked|.
RenameResult AfterNewNameTakenBack(const Removal& undone, const Entry& linked,
                                   const OsStatus& stuck,
                                   const std::string& new_path);

// The placeholder way's outcome when the rename failed for |failed| and the
// placeholder |reserved| at |new_path| was to be taken back.
RenameResult AfterPlaceholderTakenBack(const Removal& back,
                                       const Entry& reserved,
                                       const OsStatus& failed,
                                       const std::string& new_path);

// This run's placeholder, as far as the file system can tell: a regular
// file, still empty and under one name, and where numbers last (see
// KindTraits) the same entry as the one |reserved|. A Samba server on FAT
// gives a file a new number when it forgets it for a while, and a stacked
// file system may number names, not files. The mark of no permissions is
// not asked for, as file systems without permissions (FAT) do not keep it.
bool IsOurPlaceholder(const Entry& now, const Entry& reserved,
                      bool numbers_last);

#endif  // STEMPIX_NO_REPLACE_POSIX_H_
