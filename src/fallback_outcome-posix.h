// What the fallback's steps come to. Where RENAME_NOREPLACE cannot be
// trusted, the rename (no_replace-posix.cc) links the file or reserves the
// new name, and takes names away again; how taking a name away went, and
// the outcome of the rename that follows from it, are plain values, kept
// apart from the calls that make them.
#ifndef STEMPIX_FALLBACK_OUTCOME_POSIX_H_
#define STEMPIX_FALLBACK_OUTCOME_POSIX_H_

#include <sys/types.h>

#include <optional>
#include <string>

#include "os_status.h"

// An entry as the file system's server describes it.
struct Entry {
  dev_t dev;
  ino_t ino;
  mode_t mode;
  nlink_t links;
  off_t size;
};

// How taking one name away went: the name moved aside under a private
// name, and then, by what a check said of the entry, removed there or put
// back under the name (see TakeAway, no_replace-posix.cc).
struct Removal {
  enum How {
    kRemoved,          // it was ours, and it is gone
    kGone,             // nothing bore the name any more
    kMovedOn,          // moved aside, it was gone from there at once:
                       // another program moved it on; this run's own empty
                       // file lies at |private_path| where that is not empty
    kPutBack,          // not ours: it bears the name again
    kPutBackAndAside,  // not ours: it bears the name again, and still also
                       // the private name, which could not be removed
    kLeftAside,        // not ours, or not known: it was not put back, and
                       // lies at |private_path|
    kNotMoved,         // it could not be moved aside: it still bears the
                       // name
    kNotRemoved,       // ours, but it could not be removed: it lies at
                       // |private_path|
    kMaybeNotRemoved,  // ours; its removal failed and so did the question
                       // whether it was done: it may still lie at
                       // |private_path|
    kUncertain,        // a call failed and so did the question whether it
                       // was done: it bears the name or |private_path|, or
                       // both
  } how;
  OsStatus why = kOk;              // why it is not gone
  std::optional<Entry> what = {};  // what it was, as the server said
  std::string private_path = {};   // the private name's path (also when
                                   // removed)
};

// The link way's outcome once the old name was to be taken from the file
// |linked|, which now also bears the new name; nothing when the old name
// could not be moved, and the new name must go again.
std::optional<RenameResult> AfterOldNameTaken(const Removal& old_name,
                                              const Entry& linked);

// The link way's outcome when the rename failed for |failed| (the old name
// could not be taken, or went by another's hand) and the new name
// |new_path| was to be taken back from |linked|.
RenameResult AfterNewNameTakenBack(const Removal& undone, const Entry& linked,
                                   const OsStatus& failed,
                                   const std::string& new_path);

// The placeholder way's outcome when the rename failed for |failed| and the
// placeholder |reserved| at |new_path| was to be taken back.
RenameResult AfterPlaceholderTakenBack(const Removal& back,
                                       const Entry& reserved,
                                       const OsStatus& failed,
                                       const std::string& new_path);

// True when two answers describe one entry: the same device and number.
inline bool SameEntry(const Entry& a, const Entry& b) {
  return a.dev == b.dev && a.ino == b.ino;
}

// This run's placeholder, as far as the file system can tell: a regular
// file, still empty and under one name, and where numbers last (see
// KindTraits) the same entry as the one |reserved|. A Samba server on FAT
// gives a file a new number when it forgets it for a while, and a stacked
// file system may number names, not files. The mark of no permissions is
// not asked for, as file systems without permissions (FAT) do not keep it.
bool IsOurPlaceholder(const Entry& now, const Entry& reserved,
                      bool numbers_last);

#endif  // STEMPIX_FALLBACK_OUTCOME_POSIX_H_
