#include "stamp.h"

std::string TwoDigits(std::int32_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() == 1) digits.insert(digits.begin(), '0');
  return digits;
}

std::string DateStamp(const LocalTime& now) {
  std::string stamp = "-";
  stamp += std::to_string(now.year);
  stamp += TwoDigits(now.month);
  stamp += TwoDigits(now.day);
  return stamp;
}

std::string WithTime(const std::string& date_stamp, const LocalTime& now) {
  std::string stamp = date_stamp;
  stamp += '-';
  stamp += TwoDigits(now.hour);
  stamp += TwoDigits(now.minute);
  stamp += TwoDigits(now.second);
  return stamp;
}
