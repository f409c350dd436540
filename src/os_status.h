// How an operation of the system's ended, and what a rename left behind:
// plain types that the system layer hands over and the messages read.
#ifndef STEMPIX_OS_STATUS_H_
#define STEMPIX_OS_STATUS_H_

#include <string>

// Why an operation failed, in terms the messages can name.
enum class OsError {
  kNone,
  kNotFound,
  kExists,
  kAccessDenied,
  kNameTooLong,
  kInvalidName,
  kBusy,
  kReadOnly,
  kNotDirectory,
  kNoSpace,
  kOutputClosed,   // a write only: the output is closed or gone
  kOutputStalled,  // a write only: the output takes nothing
  kTooLarge,
  kTryAgain,
  kCrossDevice,
  kIoError,
  kLoop,
  kNotSupported,
  kDeviceName,
  kPlaceholder,         // the old name is another run's placeholder
  kSameFile,            // the new name is taken by a second name of the
                        // same file (a hard link)
  kTakenByPlaceholder,  // the new name is another run's placeholder
  kTerminated,          // a termination signal ended the run
  kReservationLost,     // another program removed the new name's placeholder
  kFileSystemRefuses,   // EXDEV within one directory: the file system will
                        // not move this entry (an overlay's lower layer)
  kNotTheEntryNamed,    // the name opened another entry than the one it
                        // names: a link's target, a file's data stream
  kAlreadyDated,        // the file already bears a dated name of its own,
                        // which the result's |left_at| names
  kRenamedMeanwhile,    // another program gave the file another name while
                        // the run renamed it
  kOtherView,  // a 32-bit program on 64-bit Windows: the name is another
               // entry, or none, in the redirected view that its caller
               // may have meant (System32 and SysWOW64)
  kOther,      // stays last: the messages' test walks every reason up to it
};

struct OsStatus {
  OsError error;
  int code;  // the system's own error number, for kOther
};

inline constexpr OsStatus kOk{OsError::kNone, 0};

// What a rename could not clean up after itself, beside the old name. The
// rename's fallback moves names aside under private names (".stempix-...",
// "versteckte Namen" in the messages) and puts back under the old or the
// new name what another program saved there meanwhile.
enum class Leftover {
  kNone,
  kPlaceholder,          // this run's empty placeholder, so confirmed, at
                         // |left_at|
  kPlaceholderOrTheirs,  // at |left_at|: this run's placeholder or what
                         // another program put in its place; which, could
                         // not be learnt
  kSecondName,           // the file itself, under the old name and under
                         // |left_at|
  kTheirsOfNewAside,     // what another program gave the new name
                         // meanwhile, moved aside to |left_at| and not put
                         // back
  kTheirsOfOldAside,     // what another program saved under the old name
                         // meanwhile, moved aside to |left_at| and not put
                         // back
  kFileOrTheirsAside,    // what bore the old name, moved aside to |left_at|:
                         // the file itself or what another program saved
                         // there; which, could not be learnt
  kFileAside,            // the file itself, moved aside to |left_at| and not
                         // put back
  // What another program saved under the old name (or gave the new name)
  // meanwhile: put back under that name, but also still under the private
  // name |left_at|.
  kTheirsOfOldPutBackAndAside,
  kTheirsOfNewPutBackAndAside,
  kEmptyFile,    // an empty file that this run made at |left_at|
  kUntilClosed,  // the file may keep a name of the NFS client's own
                 // (.nfs...) until a program on this machine closes it
  // Whether a call was done could not be learnt, the question failing too:
  // the file may bear |left_at| and, where given, |also_at|.
  kUncertain,
  // The file's dated name at |left_at|, from a run ended by force or one
  // still at work. Stays last: the messages' test walks every leftover.
  kEarlierName,
};

// The outcome of a rename. |status| says whether the entry now bears the
// new name; |left| what else stands where it should not, |why_left| why it
// could not be helped, and |left_at| its path.
struct RenameResult {
  OsStatus status;
  Leftover left = Leftover::kNone;
  OsStatus why_left = kOk;
  std::string left_at = {};
  std::string also_at = {};  // a further name: see kSecondName, kUncertain
};

// What a run that was ended by force (SIGKILL, a power loss) while it
// renamed a file on a share left, where the file's old name is gone: the
// dated name that it gave the file, and the private name (".stempix-...")
// that the file still bears.
struct KilledRun {
  std::string renamed_to;
  std::string private_name;
};

// How long a write may make no progress on an output that does not block
// before it counts as failed.
inline constexpr int kStalledWriteMilliseconds = 2000;

#endif  // STEMPIX_OS_STATUS_H_
