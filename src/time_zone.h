// What a TZ value means.
#ifndef STEMPIX_TIME_ZONE_H_
#define STEMPIX_TIME_ZONE_H_

#include <string_view>

// True when |tz| is a complete POSIX time zone rule, such as "UTC0",
// "XST-14", "<+0545>-5:45" or "CET-1CEST,M3.5.0,M10.5.0/3", that needs no
// zone file.
bool IsPosixTzRule(std::string_view tz);

// True when |tz| begins as a rule does, with a zone's name and its offset
// ("XST-14", but also "XST-14/x"): the C library reads such a value in part.
bool BeginsLikePosixTzRule(std::string_view tz);

#endif  // STEMPIX_TIME_ZONE_H_
