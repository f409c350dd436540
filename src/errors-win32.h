// The reasons that Windows' error codes give.
#ifndef STEMPIX_ERRORS_WIN32_H_
#define STEMPIX_ERRORS_WIN32_H_

#include <windows.h>

#include "os_status.h"

// The reason that the system's error code |code| gives.
OsStatus FromWindowsError(DWORD code);

#endif  // STEMPIX_ERRORS_WIN32_H_
