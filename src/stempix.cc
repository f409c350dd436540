// stempix: renames a file by inserting today's date, and on request the time
// of day, just before its extension.
//
//   stempix report.txt         report.txt -> report-20261215.txt
//   stempix report.txt /time   report.txt -> report-20261215-093005.txt
//
// Exit status: 0 when renamed or when the usage was shown, 1 when standard
// output cannot be written, the clock cannot be read or memory runs out, 2
// when the rename was not done, or was done but left something beside it
// that the message names.

#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command_line.h"
#include "console_window.h"
#include "dated_name.h"
#include "messages.h"
#include "os.h"
#include "path_syntax.h"
#include "stamp.h"

namespace {

// Memory kept back while the rename runs. Should memory run out once the
// rename has begun to change the disk (the file under two names for a
// moment on a share), it is given back, so that the run can finish what it
// began and say what it did, rather than end between two names.
class MemoryReserve {
 public:
  MemoryReserve() {
    block_ = ::operator new(kSize);
    std::set_new_handler(Release);
  }
  ~MemoryReserve() {
    std::set_new_handler(nullptr);
    ::operator delete(block_);
    block_ = nullptr;
  }
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  // Called when an allocation fails: gives the reserve back once, so that
  // the allocation is tried again; the next failure throws.
  static void Release() {
    std::set_new_handler(nullptr);
    ::operator delete(block_);
    block_ = nullptr;
  }
  static inline void* block_ = nullptr;
};

int ShowUsage() {
  for (const std::string_view line : kUsageLines) {
    const OsStatus status = WriteStdout(line);
    if (status.error != OsError::kNone) {
      WriteStderr(WriteFailure(status));
      return 1;
    }
  }
  return 0;
}

int Refuse(const std::string& message) {
  WriteStderr(message);
  return 2;
}

// The entry that a name with blanks names, where it reached the program
// unquoted, in pieces, so that its first piece may name another file.
std::optional<std::string> UnquotedNameOnDisk(const Request& request,
                                              const NameRules& rules) {
  for (const std::string& whole : request.joins)
    if (EntryExists(whole)) return whole;
  // The same with runs of blanks and tabs, which a line rebuilt by a shell
  // or a script does not keep: one read of the folder, and only where
  // further arguments follow the name.
  if (request.pieces.size() < 2) return std::nullopt;
  const std::string_view first = request.pieces.front();
  const std::string folder(first.substr(0, LastElementStart(first, rules)));
  for (const std::string& entry : EntriesIn(folder))
    if (const auto after = JoinedAtBlanks(entry, request.pieces, rules))
      return folder + entry + *after;
  return std::nullopt;
}

int Rename(const Request& request, const NameRules& rules) {
  // The old name goes to the rename as given; the split takes it as the
  // system resolves it, without trailing separators, and on Windows without
  // the dots and blanks that Windows drops: "report.txt." is report.txt and
  // keeps its type.
  const std::string& old_name = request.name;
  const std::string_view entry =
      AsResolved(WithoutTrailingSeparators(old_name, rules), rules);
  if (!NamesAnEntry(entry, rules)) return Refuse(NoEntryName(old_name));
  // The new name keeps the entry's own spelling: its case, and for a short
  // alias (an 8.3 name on Windows) its long name, so that the stamp goes
  // before the long name's own extension.
  EntryToRename target(old_name, request.means_directory);
  if (!target.spelled()) return Refuse(AliasNotCarried(entry));
  const NameParts parts = SplitName(*target.spelled(), rules);

  // Date and time come from a single reading, so that a run across midnight
  // still gets a stamp that names one moment.
  const std::optional<LocalTime> now = ReadLocalClock();
  if (!now) {
    WriteStderr(ClockFailure());
    return 1;
  }
  const std::string new_name =
      ComposeName(parts, Stamp(*now, request.with_time));
  const MemoryReserve reserve;
  const RenameResult result = target.RenameTo(new_name);
  if (result.status.error == OsError::kNotDirectory &&
      request.means_directory && result.left == Leftover::kNone)
    return Refuse(NotADirectory(old_name));
  if (result.status.error == OsError::kNone && result.left == Leftover::kNone)
    return 0;
  // Not renamed, or renamed with something left that needs the user. A name
  // that is not there may look the same as one that is, or may have been
  // renamed already by a run that was ended by force.
  const bool not_found = result.status.error == OsError::kNotFound;
  const std::optional<std::string> look_alike =
      not_found ? LookAlikeEntry(old_name) : std::nullopt;
  const std::optional<KilledRun> killed =
      not_found ? LeftByAKilledRun(*target.spelled()) : std::nullopt;
  WriteStderr(RenameFailure(old_name, new_name, result, look_alike.value_or(""),
                            killed ? killed->renamed_to : "",
                            killed ? killed->private_name : ""));
  // "--help" or "/?" typed by a user who looks for the usage: Windows takes
  // "/?" for an invalid name.
  if ((not_found || result.status.error == OsError::kInvalidName) &&
      LooksLikeHelpRequest(old_name))
    WriteStderr(UsageHint(old_name));
  EndIfTerminated();
  return 2;
}

int Run(const Request& request) {
  const NameRules rules = HostNameRules();
  if (const auto whole = UnquotedNameOnDisk(request, rules))
    return Refuse(UnquotedName(*whole));
  const int status = Rename(request, rules);
  // One file per run, as ever; but a wildcard, find's "{} +" or a mistyped
  // option must not pass over files or the option in silence.
  if (!request.ignored.empty()) WriteStderr(IgnoredArguments(request.ignored));
  return status;
}

// Where the run has a console window of its own (a double-click, files
// dropped on the program), the window closes as soon as the run ends: what
// the run has to say (an error, the usage, the arguments it passed over)
// stays until a key is pressed.
void KeepReadable(int status, bool usage_shown, bool ignored) {
  if (status == 0 && !usage_shown && !ignored) return;
  if (!WindowClosesWithTheRun(ReadConsoleFacts())) return;
  WaitForKey(kKeyPrompt);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  int status = 1;
  bool usage_shown = false;
  bool ignored = false;
  try {
    const auto reading =
        ReadCommandLine(ProgramArguments(argc, argv), HostNameRules());
    if (const auto* request = std::get_if<Request>(&reading)) {
      ignored = !request->ignored.empty();
      status = Run(*request);
    } else if (const auto* refusal = std::get_if<Refusal>(&reading)) {
      status = Refuse(RefusalMessage(*refusal));
    } else {
      usage_shown = true;
      status = ShowUsage();
    }
  } catch (const std::bad_alloc&) {
    WriteStderr(kOutOfMemory);
    WriteStderr(kMessageEnd);
  }
  KeepReadable(status, usage_shown, ignored);
  return status;
}
