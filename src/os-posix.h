// Parts of the POSIX layer that tests reach directly.
#ifndef STEMPIX_OS_POSIX_H_
#define STEMPIX_OS_POSIX_H_

#include <time.h>

#include <optional>
#include <string>

#include "os.h"

// The rename used where the file system refuses an atomic no-replace rename.
// It reserves the new name with an empty placeholder of the same kind and
// then renames the entry onto its own placeholder; see os-posix.cc for the
// one window that remains.
RenameResult RenameWithoutReplaceFlag(const std::string& from,
                                      const std::string& to);

// The local time of |moment| in the current time zone; nothing when it
// cannot be converted or its year does not fit.
std::optional<LocalTime> LocalTimeAt(const struct timespec& moment);

#endif  // STEMPIX_OS_POSIX_H_
