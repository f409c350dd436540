#include "os-win32.h"

#include <gtest/gtest.h>
#include <windows.h>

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

TEST(NamesADeviceTest, TheSystemSaysWhichNamesAreDevices) {
  // Names that every version takes for devices, and names that none does;
  // a verbatim name is never one.
  for (const char* name : {"CON", "con", "NUL", "COM9", "CONIN$", "conout$"})
    EXPECT_TRUE(NamesADevice(name)) << name;
  for (const char* name : {"CONFIG", "console.txt", "COM0", "LPT10", "CON\\x",
                           "nul2", "", "\\\\?\\C:\\NUL"})
    EXPECT_FALSE(NamesADevice(name)) << name;
}

TEST(ThroughSysnativeTest, SysnativeUnderTheWindowsFolderIsSystem32) {
  const std::wstring windows = L"C:\\Windows";
  const struct {
    std::wstring path;
    std::optional<std::wstring> native;
  } cases[] = {
      {L"C:\\Windows\\Sysnative\\drivers\\etc\\hosts",
       L"C:\\Windows\\System32\\drivers\\etc\\hosts"},
      {L"c:\\WINDOWS\\sysNATIVE\\a.txt", L"C:\\Windows\\System32\\a.txt"},
      {L"\\\\?\\C:\\Windows\\Sysnative\\a.txt",
       L"\\\\?\\C:\\Windows\\System32\\a.txt"},
      {L"C:\\Windows\\Sysnative", L"C:\\Windows\\System32"},
      {L"C:\\Windows\\Sysnative2\\a.txt", std::nullopt},
      {L"C:\\Windows\\System32\\a.txt", std::nullopt},
      {L"D:\\Windows\\Sysnative\\a.txt", std::nullopt},
      {L"C:\\Daten\\Windows\\Sysnative\\a.txt", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThroughSysnative(c.path, windows), c.native)
        << std::string(c.path.begin(), c.path.end());
}

}  // namespace
