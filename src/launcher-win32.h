// What stempixw.exe, the context menu's launcher, hands to stempix.exe and
// what it shows of a run.
#ifndef STEMPIX_LAUNCHER_WIN32_H_
#define STEMPIX_LAUNCHER_WIN32_H_

#include <string>
#include <string_view>

// The command line that runs |program| on the arguments of |own_line| (the
// launcher's own command line) exactly as they were written: the program's
// name, quoted, in place of the launcher's, so that stempix.exe reads its
// own command line as if it had been started itself.
std::wstring ChildCommandLine(std::wstring_view own_line,
                              std::wstring_view program);

// What a failed run shows: what it wrote, without the line breaks at its
// end, or, where it wrote nothing, its exit status.
std::wstring FailureText(std::wstring_view output, unsigned long status);

// What shows when |program| cannot be started, for the system's |reason|.
std::wstring StartFailureText(std::wstring_view program,
                              std::wstring_view reason);

#endif  // STEMPIX_LAUNCHER_WIN32_H_
