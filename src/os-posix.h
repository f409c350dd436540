// Parts of the POSIX layer that its no-replace fallback and tests share.
#ifndef STEMPIX_OS_POSIX_H_
#define STEMPIX_OS_POSIX_H_

#include <sys/statfs.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "os.h"

// Renames |from| to |to|, a name in the same folder, never replacing an entry
// that already has the name |to|. On failure nothing is changed, but for what
// the result's |left| reports.
RenameResult RenameNoReplace(const std::string& from, const std::string& to);

// The reason that the system's error number |code| gives, and the reason of
// the last call that failed.
OsStatus FromErrno(int code);
OsStatus LastError();

// The reason for a failed rename. Both names lie in one folder when
// stempix renames, and there EXDEV does not mean two file systems: an
// overlay says so of a directory that lies in its lower layer.
OsStatus RenameError(int code);

// The folder part of |name|, "" when it has none, and its last element with
// any separators at its end.
std::pair<std::string, std::string> SplitPath(const std::string& name);

// The local time of |moment| in the current time zone; nothing when it
// cannot be converted or its year does not fit.
std::optional<LocalTime> LocalTimeAt(const struct timespec& moment);

// True when statfs's |fs| describes a file system of the kind that the
// kernel's |magic| number (<linux/magic.h>) names. Those numbers are 32 bits
// without sign; f_type is a signed 32-bit field on 32-bit hosts, where the
// numbers above INT_MAX (SMB's) arrive negative, and wider elsewhere.
inline bool IsFileSystem(const struct statfs& fs, std::uint32_t magic) {
  return static_cast<std::uint32_t>(fs.f_type) == magic;
}

#endif  // STEMPIX_OS_POSIX_H_
