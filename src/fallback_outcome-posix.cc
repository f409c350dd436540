#include "fallback_outcome-posix.h"

#include <errno.h>
#include <sys/stat.h>

#include "errors-posix.h"

bool IsOurPlaceholder(const Entry& now, const Entry& reserved,
                      bool numbers_last) {
  return (!numbers_last || SameEntry(now, reserved)) && S_ISREG(now.mode) &&
         now.size == 0 && now.links == 1;
}

std::optional<RenameResult> AfterOldNameTaken(const Removal& old_name,
                                              const Entry& linked) {
  switch (old_name.how) {
    case Removal::kRemoved:
    case Removal::kGone:
      return RenameResult{kOk};
    case Removal::kMovedAway:
      if (old_name.aside.empty()) return RenameResult{kOk};
      return RenameResult{kOk, Leftover::kEmptyFile, old_name.why,
                          old_name.aside};
    case Removal::kPutBackTwice:
      if (!SameEntry(*old_name.what, linked))
        return RenameResult{kOk, Leftover::kTheirsOfOldTwice, old_name.why,
                            old_name.aside};
      return RenameResult{FromErrno(EEXIST), Leftover::kSecondName,
                          old_name.why, old_name.aside};
    case Removal::kPutBack:
      // Another program's save is back under the old name, and the file
      // bears the new one; or the file itself is back, because another
      // program has taken the new name from it meanwhile.
      if (!SameEntry(*old_name.what, linked)) return RenameResult{kOk};
      return RenameResult{FromErrno(EEXIST)};
    case Removal::kAside:
      if (old_name.what && SameEntry(*old_name.what, linked))
        return RenameResult{FromErrno(EEXIST), Leftover::kFileAside,
                            old_name.why, old_name.aside};
      return RenameResult{
          kOk,
          old_name.what ? Leftover::kTheirsOfOld : Leftover::kOldUnconfirmed,
          old_name.why, old_name.aside};
    case Removal::kKept:
      return RenameResult{kOk, Leftover::kSecondName, old_name.why,
                          old_name.aside};
    case Removal::kStuck:
    case Removal::kUnknown:  // told by the caller, who knows the new name
      break;
  }
  return std::nullopt;
}

RenameResult AfterNewNameTakenBack(const Removal& undone, const Entry& linked,
                                   const OsStatus& stuck,
                                   const std::string& new_path) {
  const bool file = undone.what && SameEntry(*undone.what, linked);
  switch (undone.how) {
    case Removal::kRemoved:
    case Removal::kGone:
      return {stuck};
    case Removal::kPutBack:
      // The file itself, put back as it no longer bears the old name; else
      // another's, kept.
      if (file) return {stuck, Leftover::kSecondName, kOk, new_path};
      return {stuck};
    case Removal::kMovedAway:
      if (undone.aside.empty()) return {stuck};
      return {stuck, Leftover::kEmptyFile, undone.why, undone.aside};
    case Removal::kPutBackTwice:
      if (file)
        return {stuck, Leftover::kSecondName, undone.why, new_path,
                undone.aside};
      return {stuck, Leftover::kTheirsOfNewTwice, undone.why, undone.aside};
    case Removal::kUnknown:
      return {stuck, Leftover::kUncertain, undone.why, new_path, undone.aside};
    case Removal::kAside:
      if (undone.what && !SameEntry(*undone.what, linked))
        return {stuck, Leftover::kTheirsOfNew, kOk, undone.aside};
      [[fallthrough]];
    case Removal::kKept:
      return {stuck, Leftover::kSecondName, undone.why, undone.aside};
    case Removal::kStuck:
      break;
  }
  return {stuck, Leftover::kSecondName, undone.why, new_path};
}

RenameResult AfterPlaceholderTakenBack(const Removal& back,
                                       const Entry& reserved,
                                       const OsStatus& failed,
                                       const std::string& new_path) {
  switch (back.how) {
    case Removal::kRemoved:
    case Removal::kGone:
      return {failed};
    case Removal::kPutBack:
      // The placeholder itself, back: another program gave it a second
      // name. Else another's, kept.
      if (back.what && SameEntry(*back.what, reserved))
        return {failed, Leftover::kPlaceholder, kOk, new_path};
      return {failed};
    case Removal::kMovedAway:
      if (back.aside.empty()) return {failed};
      return {failed, Leftover::kEmptyFile, back.why, back.aside};
    case Removal::kPutBackTwice:
      return {failed, Leftover::kTheirsOfNewTwice, back.why, back.aside};
    case Removal::kAside:
      if (back.what) return {failed, Leftover::kTheirsOfNew, kOk, back.aside};
      return {failed, Leftover::kUnconfirmed, back.why, back.aside};
    case Removal::kStuck:
      // Taken back only where numbers last: elsewhere it stays unmoved.
      return {failed,
              back.what && IsOurPlaceholder(*back.what, reserved, true)
                  ? Leftover::kPlaceholder
                  : Leftover::kUnconfirmed,
              back.why, new_path};
    case Removal::kKept:
      return {failed, Leftover::kPlaceholder, back.why, back.aside};
    case Removal::kUnknown:
      return {failed, Leftover::kUncertain, back.why, new_path, back.aside};
  }
  return {failed};
}
