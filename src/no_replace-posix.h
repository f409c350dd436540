// The rename that never replaces. Where the file system checks
// RENAME_NOREPLACE itself, one call; elsewhere a fallback: NFS refuses the
// flag, the kernel's SMB client takes it but checks it only against its own
// cache, and a stacked file system (FUSE, 9p) may pass it to a share.
#ifndef STEMPIX_NO_REPLACE_POSIX_H_
#define STEMPIX_NO_REPLACE_POSIX_H_

#include <optional>
#include <string>
#include <utility>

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

#endif  // STEMPIX_NO_REPLACE_POSIX_H_
