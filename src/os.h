// Everything stempix needs from the operating system.
#ifndef STEMPIX_OS_H_
#define STEMPIX_OS_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "argument.h"
#include "console_window.h"
#include "local_time.h"
#include "name_rules.h"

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

// What a rename could not clean up after itself, beside the old name.
enum class Leftover {
  kNone,
  kPlaceholder,  // this run's empty placeholder, so confirmed, at |left_at|
  kUnconfirmed,  // at |left_at|: this run's placeholder or what another
                 // program put in its place; which, could not be learnt
  kSecondName,   // the file itself, under the old name and under |left_at|
  kTheirsOfNew,  // what another program gave the new name meanwhile, moved
                 // aside to |left_at| and not put back
  kTheirsOfOld,  // what another program saved under the old name meanwhile,
                 // moved aside to |left_at| and not put back
  // What bore the old name, moved aside to |left_at|: the file itself or
  // what another program saved there; which, could not be learnt.
  kOldUnconfirmed,
  kFileAside,  // the file itself, moved aside to |left_at| and not put back
  // What another program saved under the old name (or gave the new name)
  // meanwhile: back under that name, but also still under the hidden name
  // |left_at|.
  kTheirsOfOldTwice,
  kTheirsOfNewTwice,
  kEmptyFile,    // an empty file that this run made at |left_at|
  kUntilClosed,  // the file may keep a hidden name of the NFS client's own
                 // (.nfs...) until a program on this machine closes it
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
};

// The system's symbolic name of an error number ("EIO"), or "" if it has
// none.
std::string ErrorCodeName(int code);

// Readies the process: output errors come back as results, never as signals
// or dialog boxes.
void PrepareProcess();

// The arguments after the program's own name, exactly as the command line
// gave them: no wildcard expanded, no character changed. One that holds a
// character that the program's UTF-8 names cannot carry exactly is marked
// so, and left empty.
CommandLine ProgramArguments(int argc, char** argv);

// True when an entry of that name exists, be it a dangling link.
bool EntryExists(const std::string& name);

// The names of the entries in |folder| ("" for the current one, else ending
// in a delimiter), "." and ".." left out; none where it cannot be read.
std::vector<std::string> EntriesIn(const std::string& folder);

// The entry whose name is |name| in the other Unicode normal form (NFC
// for NFD, NFD for NFC), which looks the same on screen: macOS and some
// programs write names decomposed, most others composed. Nothing where
// there is none, or where |name| is no Unicode text.
std::optional<std::string> LookAlikeEntry(const std::string& name);

// The hidden names in |name|'s folder that lead to the same file as |name|
// and that only stempix gives (".stempix-..."): what a run that was ended
// by force (SIGKILL, a power loss) while it renamed that file on a share
// left behind. None on hosts whose renames leave none.
std::vector<std::string> PrivateNamesOf(const std::string& name);

// How names are spelled on this host.
NameRules HostNameRules();

// One reading of the local wall clock; nothing when the clock or the time
// zone cannot be read.
std::optional<LocalTime> ReadLocalClock();

// The entry that a run renames. Where names ignore case or have short
// aliases (Windows), the entry is opened once and held: its spelling, the
// checks and the rename then meet that one entry, however many entries the
// name could match (a case-sensitive folder) and whatever is done to the
// name meanwhile.
class EntryToRename {
 public:
  // The entry that |name| names; with |directory_only|, only a directory (on
  // POSIX the kernel says so itself of a name that ends in a slash).
  EntryToRename(const std::string& name, bool directory_only);
  ~EntryToRename();
  EntryToRename(const EntryToRename&) = delete;
  EntryToRename& operator=(const EntryToRename&) = delete;

  // The name, without trailing separators and as the system resolves it
  // (see AsResolved), with its last element spelled as the entry on disk
  // spells it where the host's names ignore case or have short aliases
  // ("A.TXT" for a.txt, an 8.3 alias for its long name). Nothing when that
  // spelling cannot be carried in UTF-8 (a long name with a lone surrogate).
  const std::optional<std::string>& spelled() const { return spelled_; }

  // Renames the entry to |to|, a name in the same folder, never replacing
  // an entry that already has that name. On failure nothing is changed, but
  // for what the result's |left| reports.
  RenameResult RenameTo(const std::string& to);

 private:
  struct Held;  // what the host holds open of the entry

  std::string name_;
  std::optional<std::string> spelled_;
  std::unique_ptr<Held> held_;
};

// Ends the process by a termination signal (Ctrl-C, kill, a closed
// terminal) that came during the rename and was held back while it cleaned
// up; returns when none came.
void EndIfTerminated();

// How long a write may make no progress on an output that does not block
// before it counts as failed.
inline constexpr int kStalledWriteMilliseconds = 2000;

// Writes all of |text| to standard output.
OsStatus WriteStdout(std::string_view text);

// True when the output that messages go to takes UTF-8, as the user's
// locale says.
bool OutputTakesUtf8();

// Writes |text| to standard error, as far as that is possible.
void WriteStderr(std::string_view text);

// What the system says of the console the run writes to.
ConsoleFacts ReadConsoleFacts();

// Shows |prompt| on the console and waits until a key is pressed there, or
// for kKeyWaitSeconds at most.
void WaitForKey(std::string_view prompt);

#endif  // STEMPIX_OS_H_
