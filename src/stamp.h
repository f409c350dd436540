// The date stamp that stempix puts into a file name.
#ifndef STEMPIX_STAMP_H_
#define STEMPIX_STAMP_H_

#include <string>
#include <string_view>

#include "local_time.h"

// The stamp of |now|: "-YYYYMMDD", and with |with_time| "-YYYYMMDD-hhmmss".
std::string Stamp(const LocalTime& now, bool with_time);

// True when |text| has the form of a stamp, with or without the time.
bool IsStamp(std::string_view text);

#endif  // STEMPIX_STAMP_H_
