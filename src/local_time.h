// A reading of the local wall clock: what the system hands over, and what
// the stamp is made of.
#ifndef STEMPIX_LOCAL_TIME_H_
#define STEMPIX_LOCAL_TIME_H_

#include <cstdint>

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

#endif  // STEMPIX_LOCAL_TIME_H_
