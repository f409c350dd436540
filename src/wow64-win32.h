// A 32-bit program on 64-bit Windows: the file system redirection of
// System32, and how the program's own lookups name what the user named.
#ifndef STEMPIX_WOW64_WIN32_H_
#define STEMPIX_WOW64_WIN32_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// On 64-bit Windows a 32-bit program's names under %windir%\System32 are
// redirected to %windir%\SysWOW64, so the name that the user gave could
// find or rename another file. While one of these lives, the program's own
// lookups and the rename name what the user named. It spans only those
// calls, so that no DLL is loaded without the redirection. Elsewhere
// (64-bit programs, 32-bit Windows) the call fails and nothing changes.
class Wow64RedirectionOff {
 public:
  Wow64RedirectionOff() : off_(Wow64DisableWow64FsRedirection(&saved_)) {}
  ~Wow64RedirectionOff() {
    if (off_) Wow64RevertWow64FsRedirection(saved_);
  }
  Wow64RedirectionOff(const Wow64RedirectionOff&) = delete;
  Wow64RedirectionOff& operator=(const Wow64RedirectionOff&) = delete;

 private:
  PVOID saved_ = nullptr;
  BOOL off_;
};

// True for a 32-bit program on 64-bit Windows.
bool RunsUnderWow64();

// |path| as the program's own lookups take it, with the redirection off
// (see Wow64RedirectionOff). A 32-bit program reaches the native System32 under
// the name Sysnative, which only the redirection knows: such a path names
// the native entry by definition and goes as System32. |native| tells
// whether it did.
std::wstring LookupPath(const std::wstring& path, bool* native = nullptr);

// |path|, a full path under |windows| (the Windows folder), with the folder
// Sysnative under it named System32; nothing where it does not lead
// through Sysnative. A 32-bit program on 64-bit Windows reaches the native
// System32 by that name, which the program's own lookups, made without
// the redirection, do not know.
std::optional<std::wstring> ThroughSysnative(std::wstring_view path,
                                             std::wstring_view windows);

#endif  // STEMPIX_WOW64_WIN32_H_
