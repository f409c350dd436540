// Everything stempix needs from the operating system.
#ifndef STEMPIX_OS_H_
#define STEMPIX_OS_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "argument.h"
#include "console_facts.h"
#include "local_time.h"
#include "name_rules.h"
#include "os_status.h"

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

// What a run of stempix that was ended by force while it renamed |name| on
// a share left, where |name| is gone: a dated name of |name| that leads to
// the same file as a private name. Nothing where there is none, and on
// hosts whose renames leave none.
std::optional<KilledRun> LeftByAKilledRun(const std::string& name);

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
