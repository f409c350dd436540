#include "stamp.h"

std::string TwoDigits(std::int32_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() == 1) digits.insert(digits.begin(), '0');
  return digits;
}

std::string Stamp(const LocalTime& now, bool with_time) {
  std::string stamp = "-";
  stamp += std::to_string(now.year);
  stamp += TwoDigits(now.month);
  stamp += TwoDigits(now.day);
  if (with_time) {
    stamp += '-';
    stamp += TwoDigits(now.hour);
    stamp += TwoDigits(now.minute);
    stamp += TwoDigits(now.second);
  }
  return stamp;
}
