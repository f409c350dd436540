#include "time_zone.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Each Take* consumes what it reads from the front of |s| and tells whether
// it read a valid part.

// A zone's abbreviation: three or more letters, or <...> with three or more
// letters, digits, '+' or '-'.
bool TakeName(std::string_view& s) {
  std::size_t n = 0;
  if (!s.empty() && s.front() == '<') {
    const std::size_t end = s.find('>');
    if (end == std::string_view::npos || end < 4) return false;
    for (std::size_t i = 1; i < end; ++i)
      if (!IsAlpha(s[i]) && !IsDigit(s[i]) && s[i] != '+' && s[i] != '-')
        return false;
    s.remove_prefix(end + 1);
    return true;
  }
  while (n < s.size() && IsAlpha(s[n])) ++n;
  if (n < 3) return false;
  s.remove_prefix(n);
  return true;
}

// One to |digits| decimal digits, at most |max|.
bool TakeNumber(std::string_view& s, std::size_t digits, int max) {
  std::size_t n = 0;
  int value = 0;
  while (n < s.size() && n < digits && IsDigit(s[n]))
    value = value * 10 + (s[n++] - '0');
  if (n == 0 || value > max) return false;
  s.remove_prefix(n);
  return true;
}

// [+-]hh[:mm[:ss]], hours up to |max_hours|.
bool TakeTime(std::string_view& s, int max_hours, std::size_t hour_digits) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (!TakeNumber(s, hour_digits, max_hours)) return false;
  for (int part = 0; part < 2 && !s.empty() && s.front() == ':'; ++part) {
    s.remove_prefix(1);
    if (!TakeNumber(s, 2, 59)) return false;
  }
  return true;
}

// When daylight time starts or ends: Jn, n or Mm.w.d, then /time.
bool TakeDate(std::string_view& s) {
  if (s.empty()) return false;
  if (s.front() == 'M') {
    s.remove_prefix(1);
    if (!TakeNumber(s, 2, 12)) return false;
    for (const int max : {5, 6}) {
      if (s.empty() || s.front() != '.') return false;
      s.remove_prefix(1);
      if (!TakeNumber(s, 1, max)) return false;
    }
  } else {
    if (s.front() == 'J') s.remove_prefix(1);
    if (!TakeNumber(s, 3, 365)) return false;
  }
  if (!s.empty() && s.front() == '/') {
    s.remove_prefix(1);
    return TakeTime(s, 167, 3);
  }
  return true;
}

}  // namespace

bool BeginsLikePosixTzRule(std::string_view tz) {
  return TakeName(tz) && TakeTime(tz, 24, 2);
}

bool IsPosixTzRule(std::string_view tz) {
  if (!TakeName(tz) || !TakeTime(tz, 24, 2)) return false;
  if (tz.empty()) return true;
  if (!TakeName(tz)) return false;
  if (!tz.empty() && tz.front() != ',' && !TakeTime(tz, 24, 2)) return false;
  if (tz.empty()) return true;
  if (tz.front() != ',') return false;
  tz.remove_prefix(1);
  if (!TakeDate(tz) || tz.empty() || tz.front() != ',') return false;
  tz.remove_prefix(1);
  return TakeDate(tz) && tz.empty();
}
