// What stempix tells its user, in German written in plain ASCII.
#ifndef STEMPIX_MESSAGES_H_
#define STEMPIX_MESSAGES_H_

#include <string>
#include <string_view>

#include "os.h"

// The three usage lines, each ended by CR LF.
inline constexpr std::string_view kUsageLines[] = {
    "stempix erweitert den als ersten Parameter uebergebenen Dateinamen um "
    "das aktuelle Datum\r\n",
    "mit dem zweiten Parameter /time wird die Zeit noch hinzugefuegt\r\n",
    "Copyright (c) 2026 die Autoren von stempix\r\n",
};

// The one-line reports on standard error, each ended by a line feed.
std::string RenameFailure(std::string_view from, std::string_view to,
                          const OsStatus& status);
std::string NoEntryName(std::string_view name);
std::string WriteFailure(const OsStatus& status);

// Needs no memory of its own to be reported.
inline constexpr std::string_view kOutOfMemory =
    "stempix: nicht genug Arbeitsspeicher\n";

#endif  // STEMPIX_MESSAGES_H_
