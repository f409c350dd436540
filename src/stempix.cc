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
#include <vector>

#include "command_line.h"
#include "dated_name.h"
#include "messages.h"
#include "os.h"
#include "stamp.h"

namespace {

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

int Run(const std::vector<std::string>& arguments) {
  const NameRules rules = HostNameRules();
  const std::optional<Request> request = ReadRequest(arguments, rules);
  if (!request) return ShowUsage();

  // The old name goes to the rename as given; the split takes it as the
  // system resolves it, without trailing separators, and on Windows without
  // the dots and blanks that Windows drops: "report.txt." is report.txt and
  // keeps its type.
  const std::string& old_name = request->name;
  const std::string_view entry =
      AsResolved(WithoutTrailingSeparators(old_name, rules), rules);
  if (!NamesAnEntry(entry, rules)) {
    WriteStderr(NoEntryName(old_name));
    return 2;
  }
  // A short alias (an 8.3 name on Windows) is split in its long form, so
  // that the stamp goes before the long name's own extension.
  const std::optional<std::string> long_form = LongForm(entry);
  if (!long_form) {
    WriteStderr(InexactCommandLine());
    return 2;
  }
  const NameParts parts = SplitName(*long_form, rules);

  // Date and time come from a single reading, so that a run across midnight
  // still gets a stamp that names one moment.
  const std::optional<LocalTime> now = ReadLocalClock();
  if (!now) {
    WriteStderr(ClockFailure());
    return 1;
  }
  const std::string new_name =
      ComposeName(parts, Stamp(*now, request->with_time));
  const RenameResult result =
      RenameNoReplace(old_name, new_name, request->means_directory);
  if (result.status.error == OsError::kNotDirectory &&
      request->means_directory && result.left == Leftover::kNone) {
    WriteStderr(NotADirectory(old_name));
    return 2;
  }
  if (result.status.error == OsError::kNone && result.left == Leftover::kNone)
    return 0;
  // Not renamed, or renamed with something left that needs the user.
  WriteStderr(RenameFailure(old_name, new_name, result));
  EndIfStopped();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  try {
    const auto arguments = ProgramArguments(argc, argv);
    if (!arguments) {
      WriteStderr(InexactCommandLine());
      return 2;
    }
    return Run(*arguments);
  } catch (const std::bad_alloc&) {
    WriteStderr(kOutOfMemory);
    WriteStderr(kMessageEnd);
    return 1;
  }
}
