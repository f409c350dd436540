// The date stamp that stempix puts into a file name.
#ifndef STEMPIX_STAMP_H_
#define STEMPIX_STAMP_H_

#include <cstdint>
#include <string>
#include <string_view>

// One reading of the local wall clock, split into its fields.
struct LocalTime {
  std::uint16_t year;
  std::uint16_t month;   // 1-12
  std::uint16_t day;     // 1-31
  std::uint16_t hour;    // 0-23
  std::uint16_t minute;  // 0-59
  std::uint16_t second;  // 0-59
  std::uint16_t millisecond;
};

// |value| in decimal, with a "0" in front when that is a single character.
std::string TwoDigits(std::int32_t value);

// The stamp of |now|: "-YYYYMMDD", and with |with_time| "-YYYYMMDD-hhmmss".
std::string Stamp(const LocalTime& now, bool with_time);

// True when |text| has the form of a stamp, with or without the time.
bool IsStamp(std::string_view text);

#endif  // STEMPIX_STAMP_H_
