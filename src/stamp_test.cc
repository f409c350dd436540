#include "stamp.h"

#include <gtest/gtest.h>

// Every field but the year in two digits, a single one after a 0.
TEST(StampTest, DateAndTimeForms) {
  struct Case {
    LocalTime now;
    const char* date;
    const char* with_time;
  };
  const Case cases[] = {
      {{2026, 3, 5, 0, 0, 0, 0}, "-20260305", "-20260305-000000"},
      {{2026, 12, 31, 23, 59, 59, 999}, "-20261231", "-20261231-235959"},
      {{2027, 1, 1, 9, 7, 3, 1}, "-20270101", "-20270101-090703"},
      {{987, 10, 15, 12, 30, 45, 0}, "-9871015", "-9871015-123045"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stamp(c.now, false), c.date);
    EXPECT_EQ(Stamp(c.now, true), c.with_time);
  }
}
