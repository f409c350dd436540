// Everything stempix needs from the operating system.
#ifndef STEMPIX_OS_H_
#define STEMPIX_OS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dated_name.h"
#include "stamp.h"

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
  kPlaceholder,  // the old name is another run's placeholder
  kStopped,      // a signal stopped the run
  kOther,
};

struct OsStatus {
  OsError error;
  int code;  // the system's own error number, for kOther
};

inline constexpr OsStatus kOk{OsError::kNone, 0};

// The outcome of a rename. When it failed after the new name had been
// reserved, and the reservation could not be taken back, |placeholder| says
// why: an empty entry then stands under the new name beside the old one.
// When another program's entry took the new name meanwhile and could not be
// put back without replacing, |aside| names where it lies now, beside it.
struct RenameResult {
  OsStatus status;
  OsStatus placeholder = kOk;
  std::string aside = {};
};

// The system's symbolic name of an error number ("EIO"), or "" if it has
// none.
std::string ErrorCodeName(int code);

// Readies the process: output errors come back as results, never as signals
// or dialog boxes.
void PrepareProcess();

// The arguments after the program's own name, exactly as the command line
// gave them: no wildcard expanded, no character changed. Nothing when an
// argument that the run uses (the first, and the second when it is the
// last) holds a character that the host's 8-bit names cannot carry exactly;
// the arguments that the run ignores are counted, not read.
std::optional<std::vector<std::string>> ProgramArguments(int argc, char** argv);

// How names are spelled on this host.
NameRules HostNameRules();

// |name| with its last element in its long form, where the host knows short
// aliases of long names (8.3 names on Windows); otherwise |name| as it is.
// Nothing when the long form has a character that the host's 8-bit names
// cannot carry exactly.
std::optional<std::string> LongForm(std::string_view name);

// One reading of the local wall clock; nothing when the clock or the time
// zone cannot be read.
std::optional<LocalTime> ReadLocalClock();

// Renames |from| to |to|, never replacing an entry that already has the name
// |to|. On failure nothing is changed, but for a placeholder reported in the
// result.
RenameResult RenameNoReplace(const std::string& from, const std::string& to);

// Writes all of |text| to standard output.
OsStatus WriteStdout(std::string_view text);

// True when the output that messages go to takes UTF-8, as the user's
// locale says.
bool OutputTakesUtf8();

// Writes |text| to standard error, as far as that is possible.
void WriteStderr(std::string_view text);

#endif  // STEMPIX_OS_H_
