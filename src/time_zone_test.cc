#include "time_zone.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeZoneTest, TellsRulesFromZoneNames) {
  for (const char* rule :
       {"UTC0", "XST-14", "YST+11", "NPT-5:45", "<+0545>-5:45", "EST5EDT",
        "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT4,J60/2:00,300/-1",
        "AAA3:30:15BBB", "XST-5:59:59", "CET-1CEST,M3.5.0/167,M10.5.0/-167:59"})
    EXPECT_TRUE(IsPosixTzRule(rule)) << rule;
  for (const char* name :
       {"", "UTC", "Europe/Berlin", "Europe/Berln", "Pacific/Pago_Pago",
        "/etc/localtime", "XS-1", "XST", "XST25", "XST-1:60", "XST-1:59:60",
        "<AB>1", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0",
        "EST5EDT,J60,300x", "CET-1CEST,M3.5.0/168,M10.5.0"})
    EXPECT_FALSE(IsPosixTzRule(name)) << name;
}

TEST(TimeZoneTest, TellsWhatBeginsLikeARule) {
  for (const char* begins : {"XST-14", "XST-14/x", "CET-1CEST,M3", "NPT-5:45x"})
    EXPECT_TRUE(BeginsLikePosixTzRule(begins)) << begins;
  for (const char* zone : {"", "Europe/Berlin", "Etc/GMT+5", "/etc/localtime",
                           "XS-1", "XST", "XST25"})
    EXPECT_FALSE(BeginsLikePosixTzRule(zone)) << zone;
}

}  // namespace
