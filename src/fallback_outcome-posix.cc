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
    case Removal::kMovedOn:
      if (old_name.private_path.empty()) return RenameResult{kOk};
      return RenameResult{kOk, Leftover::kEmptyFile, old_name.why,
                          old_name.private_path};
    case Removal::kPutBackAndAside:
      if (!SameEntry(*old_name.what, linked))
        return RenameResult{kOk, Leftover::kTheirsOfOldPutBackAndAside,
                            old_name.why, old_name.private_path};
      return RenameResult{FromErrno(EEXIST), Leftover::kSecondName,
                          old_name.why, old_name.private_path};
    case Removal::kPutBack:
      // Another program's save is back under the old name, and the file
      // bears the new one; or the file itself is back, because another
      // program has taken the new name from it meanwhile.
      if (!SameEntry(*old_name.what, linked)) return RenameResult{kOk};
      return RenameResult{FromErrno(EEXIST)};
    case Removal::kLeftAside:
      if (old_name.what && SameEntry(*old_name.what, linked))
        return RenameResult{FromErrno(EEXIST), Leftover::kFileAside,
                            old_name.why, old_name.private_path};
      return RenameResult{kOk,
                          old_name.what ? Leftover::kTheirsOfOldAside
                                        : Leftover::kFileOrTheirsAside,
                          old_name.why, old_name.private_path};
    case Removal::kNotRemoved:
      return RenameResult{kOk, Leftover::kSecondName, old_name.why,
                          old_name.private_path};
    case Removal::kMaybeNotRemoved:
      return RenameResult{kOk, Leftover::kUncertain, old_name.why,
                          old_name.private_path};
    case Removal::kNotMoved:
    case Removal::kUncertain:  // told by the caller, who knows the new name
      break;
  }
  return std::nullopt;
}

RenameResult AfterNewNameTakenBack(const Removal& undone, const Entry& linked,
                                   const OsStatus& failed,
                                   const std::string& new_path) {
  const bool file = undone.what && SameEntry(*undone.what, linked);
  switch (undone.how) {
    case Removal::kRemoved:
    case Removal::kGone:
      return {failed};
    case Removal::kPutBack:
      // The file itself, put back as it no longer bears the old name; else
      // another's, kept.
      if (file) return {failed, Leftover::kSecondName, kOk, new_path};
      return {failed};
    case Removal::kMovedOn:
      if (undone.private_path.empty()) return {failed};
      return {failed, Leftover::kEmptyFile, undone.why, undone.private_path};
    case Removal::kPutBackAndAside:
      if (file)
        return {failed, Leftover::kSecondName, undone.why, new_path,
                undone.private_path};
      return {failed, Leftover::kTheirsOfNewPutBackAndAside, undone.why,
              undone.private_path};
    case Removal::kUncertain:
      return {failed, Leftover::kUncertain, undone.why, new_path,
              undone.private_path};
    case Removal::kMaybeNotRemoved:
      return {failed, Leftover::kUncertain, undone.why, undone.private_path};
    case Removal::kLeftAside:
      if (undone.what && !SameEntry(*undone.what, linked))
        return {failed, Leftover::kTheirsOfNewAside, kOk, undone.private_path};
      [[fallthrough]];
    case Removal::kNotRemoved:
      return {failed, Leftover::kSecondName, undone.why, undone.private_path};
    case Removal::kNotMoved:
      break;
  }
  return {failed, Leftover::kSecondName, undone.why, new_path};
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
    case Removal::kMovedOn:
      if (back.private_path.empty()) return {failed};
      return {failed, Leftover::kEmptyFile, back.why, back.private_path};
    case Removal::kPutBackAndAside:
      return {failed, Leftover::kTheirsOfNewPutBackAndAside, back.why,
              back.private_path};
    case Removal::kLeftAside:
      if (back.what)
        return {failed, Leftover::kTheirsOfNewAside, kOk, back.private_path};
      return {failed, Leftover::kPlaceholderOrTheirs, back.why,
              back.private_path};
    case Removal::kNotMoved:
      // Taken back only where numbers last: elsewhere it stays unmoved.
      return {failed,
              back.what && IsOurPlaceholder(*back.what, reserved, true)
                  ? Leftover::kPlaceholder
                  : Leftover::kPlaceholderOrTheirs,
              back.why, new_path};
    case Removal::kNotRemoved:
    case Removal::kMaybeNotRemoved:  // the placeholder, not the file
      return {failed, Leftover::kPlaceholder, back.why, back.private_path};
    case Removal::kUncertain:
      return {failed, Leftover::kUncertain, back.why, new_path,
              back.private_path};
  }
  return {failed};
}
