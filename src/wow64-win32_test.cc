#include "wow64-win32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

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
