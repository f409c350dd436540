// Parts of the POSIX layer that tests reach directly.
#ifndef STEMPIX_OS_POSIX_H_
#define STEMPIX_OS_POSIX_H_

#include <time.h>

#include <optional>
#include <string>

#include "os.h"

// Renames |from| to |to|, never replacing an entry that already has the name
// |to|. On failure nothing is changed, but for what the result's |left|
// reports.
RenameResult RenameNoReplace(const std::string& from, const std::string& to);

// The rename used where the file system refuses an atomic no-replace rename,
// or takes it but checks it only against this machine's cache (SMB). A file
// is linked under the new name, which the server refuses when the name is
// taken, and then loses its old name while that still leads to it; where
// the file system keeps no hard links, the file is renamed onto an empty
// placeholder that reserves the new name. A directory is renamed after a
// check that the new name is free. See os-posix.cc for the one window that
// remains without hard links.
RenameResult RenameWithoutReplaceFlag(const std::string& from,
                                      const std::string& to);

// The local time of |moment| in the current time zone; nothing when it
// cannot be converted or its year does not fit.
std::optional<LocalTime> LocalTimeAt(const struct timespec& moment);

#endif  // STEMPIX_OS_POSIX_H_
