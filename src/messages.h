// What stempix tells its user, in German written in plain ASCII.
#ifndef STEMPIX_MESSAGES_H_
#define STEMPIX_MESSAGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "argument.h"
#include "command_line.h"
#include "os_status.h"
#include "texts.h"

// The three usage lines, each ended by CR LF.
inline constexpr std::string_view kUsageLines[] = {
    "stempix erweitert den als ersten Parameter uebergebenen Dateinamen um "
    "das aktuelle Datum\r\n",
    "mit dem zweiten Parameter /time wird die Zeit noch hinzugefuegt\r\n",
    kCopyrightLine,
};

// Messages end their lines as the host's own programs do.
#ifdef _WIN32
inline constexpr std::string_view kMessageEnd = "\r\n";
#else
inline constexpr std::string_view kMessageEnd = "\n";
#endif

// The one-line reports on standard error, each ended by |kMessageEnd|.
// Where |from| is not found: |look_alike|, where not empty, is an entry
// whose name looks the same but is in the other Unicode normal form;
// |renamed_to| a dated name that a run ended by force gave it, which still
// bears the private name |private_name|.
std::string RenameFailure(std::string_view from, std::string_view to,
                          const RenameResult& result,
                          std::string_view look_alike = {},
                          std::string_view renamed_to = {},
                          std::string_view private_name = {});
std::string NoEntryName(std::string_view name);
std::string NotADirectory(std::string_view name);
std::string WriteFailure(const OsStatus& status);
std::string ClockFailure();
// A name that the shell split at its blanks, which the run refuses.
std::string UnquotedName(std::string_view name);
// A command line that the run refuses before anything is looked up.
std::string RefusalMessage(const Refusal& refusal);
// A short alias whose long name cannot be carried.
std::string AliasNotCarried(std::string_view alias);
// The arguments that a run passed over, and why; "" when it passed over
// none.
std::string IgnoredArguments(const std::vector<IgnoredArgument>& ignored);
// For |name|, not found, that looks like a request for help: how the usage
// is shown.
std::string UsageHint(std::string_view name);

// Shown where the console window would close with the run.
inline constexpr std::string_view kKeyPrompt =
    "Zum Schliessen des Fensters eine beliebige Taste druecken . . . ";

// Needs no memory of its own to be reported; |kMessageEnd| follows it.
inline constexpr std::string_view kOutOfMemory =
    "stempix: nicht genug Arbeitsspeicher";

#endif  // STEMPIX_MESSAGES_H_
