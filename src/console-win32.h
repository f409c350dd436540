// Standard output and error, and the console they may be.
#ifndef STEMPIX_CONSOLE_WIN32_H_
#define STEMPIX_CONSOLE_WIN32_H_

#include <windows.h>

#include <string_view>

#include "os_status.h"

// Writes all of |text| to the standard handle |which|
// (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE).
OsStatus WriteAll(DWORD which, std::string_view text);

// True when the process that started this one is the desktop's Explorer
// (kernel32's snapshot of the processes gives the parent and its image).
bool StartedByExplorer();

#endif  // STEMPIX_CONSOLE_WIN32_H_
