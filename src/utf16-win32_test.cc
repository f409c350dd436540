#include "utf16-win32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ConversionCase {
  std::wstring text;
  std::optional<std::string> bytes;  // nothing: refused
};

TEST(ToUtf8ExactlyTest, EveryCharacterButLoneSurrogates) {
  const ConversionCase cases[] = {
      {L"M\u00fcller \u20ac.txt", "M\xc3\xbcller \xe2\x82\xac.txt"},
      {L"\u0142\u03b1\u65e5\U0001f4c5",
       "\xc5\x82\xce\xb1\xe6\x97\xa5\xf0\x9f\x93\x85"},
      {L"a\uff02b", "a\xef\xbc\x82" + std::string("b")},
      {std::wstring(1, wchar_t(0xd800)), std::nullopt},
      {L"a" + std::wstring(1, wchar_t(0xdc00)) + L"b", std::nullopt},
      {L"", ""},
  };
  for (const ConversionCase& c : cases)
    EXPECT_EQ(ToUtf8Exactly(c.text), c.bytes);
}

}  // namespace
