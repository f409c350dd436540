#include "stamp.h"

#include <cstdint>

namespace {

// |value| in decimal, with a "0" in front when that is a single character.
std::string TwoDigits(std::int32_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() == 1) digits.insert(digits.begin(), '0');
  return digits;
}

}  // namespace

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

namespace {

// The number of decimal digits at the start of |text|.
std::size_t DigitsAtStart(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && text[count] >= '0' && text[count] <= '9')
    ++count;
  return count;
}

}  // namespace

bool IsStamp(std::string_view text) {
  if (!text.starts_with('-')) return false;
  text.remove_prefix(1);
  // The year has as many digits as it needs, month and day two each.
  const std::size_t date = DigitsAtStart(text);
  if (date < 5) return false;
  text.remove_prefix(date);
  if (text.empty()) return true;
  return text.size() == 7 && text[0] == '-' &&
         DigitsAtStart(text.substr(1)) == 6;
}
