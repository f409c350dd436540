// The reasons that POSIX error numbers give, for the layer and its rename.
#ifndef STEMPIX_ERRORS_POSIX_H_
#define STEMPIX_ERRORS_POSIX_H_

#include "os_status.h"

// The reason that the system's error number |code| gives, and the reason of
// the last call that failed.
OsStatus FromErrno(int code);
OsStatus LastError();

// The reason for a failed rename. Both names lie in one folder when
// stempix renames, and there EXDEV does not mean two file systems: an
// overlay says so of a directory that lies in its lower layer.
OsStatus RenameError(int code);

#endif  // STEMPIX_ERRORS_POSIX_H_
