// Parts of the POSIX layer that tests reach directly.
#ifndef STEMPIX_OS_POSIX_H_
#define STEMPIX_OS_POSIX_H_

#include <string>

#include "os.h"

// The rename used where the file system refuses an atomic no-replace rename.
// It still never replaces: a file is linked under the new name and then
// unlinked under the old one; a directory is renamed after checking that the
// new name is free.
OsStatus RenameWithoutReplaceFlag(const std::string& from,
                                  const std::string& to);

#endif  // STEMPIX_OS_POSIX_H_
