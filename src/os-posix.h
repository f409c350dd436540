// Parts of the POSIX layer that its tests reach.
#ifndef STEMPIX_OS_POSIX_H_
#define STEMPIX_OS_POSIX_H_

#include <time.h>

#include <optional>
#include <string>

#include "os.h"

// The local time of |moment| in the current time zone; nothing when it
// cannot be converted or its year does not fit.
std::optional<LocalTime> LocalTimeAt(const struct timespec& moment);

#endif  // STEMPIX_OS_POSIX_H_
