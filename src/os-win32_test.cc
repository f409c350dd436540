#include "os-win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

namespace {

struct ConversionCase {
  unsigned code_page;
  std::wstring text;
  std::optional<std::string> bytes;  // nothing: refused
};

TEST(ToCodePageExactlyTest, PassesExactCharactersAndRefusesLookAlikes) {
  const ConversionCase cases[] = {
      {1252, L"M\u00fcller \u20ac.txt", "M\xfcller \x80.txt"},
      {1252, L"a?b", "a?b"},
      {1252, L"\u0142", std::nullopt},    // Polish l with stroke: best fit l
      {1252, L"a\uff02b", std::nullopt},  // fullwidth quotation mark: "
      {1252, L"\u65e5\u672c", std::nullopt},  // Japanese: ??
      {932, L"\u65e5\u672c", "\x93\xfa\x96\x7b"},
      {932, L"\u8868", "\x95\x5c"},  // its second byte is the backslash's
      {932, L"a\uff02b", "a\xfa\x57" + std::string("b")},
      {932, L"\u00a5", std::nullopt},  // yen sign: best fit backslash
      {932, L"\u00fc", std::nullopt},
      {CP_UTF8, L"\u0142\u03b1\u65e5\U0001f4c5",
       "\xc5\x82\xce\xb1\xe6\x97\xa5\xf0\x9f\x93\x85"},
      {CP_UTF8, std::wstring(1, wchar_t(0xd800)), std::nullopt},
      {1252, L"", ""},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.code_page);
    EXPECT_EQ(ToCodePageExactly(c.text, c.code_page), c.bytes);
  }
}

TEST(NamesADeviceTest, DeviceNamesWithOrWithoutExtensionAndFolder) {
  for (const char* name : {"CON", "con", "nul.txt", "d\\AUX", "C:LPT1.log",
                           "COM9", "CONIN$", "conout$"})
    EXPECT_TRUE(NamesADevice(name)) << name;
  for (const char* name :
       {"CONFIG", "console.txt", "COM0", "LPT10", "CON\\x", "nul2", ""})
    EXPECT_FALSE(NamesADevice(name)) << name;
}

}  // namespace
