#include "messages.h"

#include <gtest/gtest.h>

TEST(MessagesTest, RenameFailureIsOneLineNamingBothAndTheReason) {
  const std::string message =
      RenameFailure("a\nb.txt", "a\nb-20261215.txt", {OsError::kExists, 17});
  EXPECT_EQ(message,
            "stempix: 'a\\nb.txt' kann nicht in 'a\\nb-20261215.txt' "
            "umbenannt werden: der neue Name ist bereits vergeben\n");
}

TEST(MessagesTest, ReasonsAreNamedAndUnknownOnesGiveTheCode) {
  EXPECT_NE(RenameFailure("a", "b", {OsError::kNotFound, 2})
                .find(": Datei oder Verzeichnis nicht gefunden\n"),
            std::string::npos);
  EXPECT_NE(WriteFailure({OsError::kNoSpace, 28})
                .find("Standardausgabe fehlgeschlagen: kein Platz"),
            std::string::npos);
  EXPECT_NE(WriteFailure({OsError::kOther, 1234}).find("Systemfehler 1234\n"),
            std::string::npos);
}

TEST(MessagesTest, EveryTextIsPlainAscii) {
  std::string all = RenameFailure("a", "b", {OsError::kOther, 5}) +
                    NoEntryName("x/") + std::string(kOutOfMemory);
  for (std::string_view line : kUsageLines) all += line;
  for (int e = 0; e <= static_cast<int>(OsError::kOther); ++e)
    all += WriteFailure({static_cast<OsError>(e), 1});
  for (const char c : all) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}
