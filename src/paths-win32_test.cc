#include "paths-win32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(NamesADeviceTest, TheSystemSaysWhichNamesAreDevices) {
  // Names that every version takes for devices, and names that none does;
  // a verbatim name is never one.
  for (const char* name : {"CON", "con", "NUL", "COM9", "CONIN$", "conout$"})
    EXPECT_TRUE(NamesADevice(name)) << name;
  for (const char* name : {"CONFIG", "console.txt", "COM0", "LPT10", "CON\\x",
                           "nul2", "", "\\\\?\\C:\\NUL"})
    EXPECT_FALSE(NamesADevice(name)) << name;
}

}  // namespace
