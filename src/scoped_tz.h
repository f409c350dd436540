// A time zone for the length of a test, on POSIX hosts.
#ifndef STEMPIX_SCOPED_TZ_H_
#define STEMPIX_SCOPED_TZ_H_

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

// Sets TZ for as long as it lives, in this process and in the runs it
// starts, and then puts back what was there.
class ScopedTz {
 public:
  explicit ScopedTz(const std::string& tz) {
    if (const char* outer = getenv("TZ")) saved_ = outer;
    Set(tz);
  }
  ~ScopedTz() {
    if (saved_) {
      Set(*saved_);
    } else {
      unsetenv("TZ");
      tzset();
    }
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  static void Set(const std::string& tz) {
    setenv("TZ", tz.c_str(), 1);
    tzset();
  }
  std::optional<std::string> saved_;
};

#endif  // STEMPIX_SCOPED_TZ_H_
