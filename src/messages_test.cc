#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// |message| with its plain names quoted as the host quotes them: in single
// quotes for a POSIX shell, in double quotes on Windows.
std::string AsOnHost(std::string message) {
#ifdef _WIN32
  std::replace(message.begin(), message.end(), '\'', '"');
#endif
  return message + std::string(kMessageEnd);
}

}  // namespace

TEST(MessagesTest, RenameFailureIsOneLineNamingBothAndTheReason) {
  const std::string message =
      RenameFailure("a\nb.txt", "a\nb-20261215.txt", {{OsError::kExists, 17}});
#ifdef _WIN32
  EXPECT_EQ(message,
            "stempix: \"a<U+000A>b.txt\" kann nicht in "
            "\"a<U+000A>b-20261215.txt\" umbenannt werden: der neue "
            "Name ist bereits vergeben\r\n");
#else
  EXPECT_EQ(message,
            "stempix: 'a'$'\\n''b.txt' kann nicht in "
            "'a'$'\\n''b-20261215.txt' umbenannt werden: der neue "
            "Name ist bereits vergeben\n");
#endif
}

TEST(MessagesTest, WhatIsLeftIsNamedWithWhereItLies) {
  const std::string failed =
      "stempix: 'a.txt' kann nicht in "
      "'a-20261215.txt' umbenannt werden: "
      "Ein-/Ausgabefehler; ";
  const OsStatus io{OsError::kIoError, 5};
  const OsStatus busy{OsError::kBusy, 16};
  const auto expect = [](const RenameResult& result,
                         const std::string& message) {
    EXPECT_EQ(RenameFailure("a.txt", "a-20261215.txt", result),
              AsOnHost(message));
  };
  expect({io, Leftover::kPlaceholder, busy, "a-20261215.txt"},
         failed +
             "'a.txt' ist unveraendert, aber der leere Platzhalter "
             "'a-20261215.txt' liess sich nicht entfernen: wird gerade "
             "benutzt");
  expect({io, Leftover::kPlaceholderOrTheirs, busy, "d/.stempix-1"},
         failed +
             "'a.txt' ist unveraendert; ob 'd/.stempix-1' der leere "
             "Platzhalter dieses Laufs ist oder was ein anderes "
             "Programm an seine Stelle setzte, liess sich nicht "
             "feststellen: wird gerade benutzt");
  expect({io, Leftover::kSecondName, busy, "a-20261215.txt"},
         failed +
             "die Datei traegt nun auch den Namen 'a-20261215.txt': "
             "wird gerade benutzt");
  expect({io, Leftover::kSecondName, kOk, "a-20261215.txt"},
         failed + "die Datei traegt nun auch den Namen 'a-20261215.txt'");
  expect({io, Leftover::kSecondName, busy, "a-20261215.txt", ".stempix-7"},
         failed +
             "die Datei traegt nun auch den Namen 'a-20261215.txt': "
             "wird gerade benutzt; und den versteckten Namen "
             "'.stempix-7', der entfernt werden kann");
  expect({io, Leftover::kUncertain, io, "a-20261215.txt", ".stempix-8"},
         failed +
             "ob der Schritt geschah, liess sich nicht feststellen "
             "(Ein-/Ausgabefehler): die Datei kann nun auch "
             "'a-20261215.txt' oder '.stempix-8' heissen");
  expect({io, Leftover::kFileAside, busy, "d/.stempix-5"},
         failed +
             "die Datei selbst liegt nun unter 'd/.stempix-5': wird "
             "gerade benutzt");
  expect({io, Leftover::kTheirsOfNewAside, kOk, "d/.stempix-2"},
         failed +
             "was unterdessen den neuen Namen bekam, liegt nun unter "
             "'d/.stempix-2'");
  // Renamed, but another program's save under the old name could not be
  // put back.
  expect({kOk, Leftover::kTheirsOfOldAside, kOk, "d/.stempix-3"},
         "stempix: 'a.txt' ist in 'a-20261215.txt' umbenannt; was ein "
         "anderes Programm unterdessen unter 'a.txt' ablegte, liegt nun "
         "unter 'd/.stempix-3'");
  // Put back, but its private name could not be removed.
  expect({kOk, Leftover::kTheirsOfOldPutBackAndAside, io, "d/.stempix-6"},
         "stempix: 'a.txt' ist in 'a-20261215.txt' umbenannt; was ein "
         "anderes Programm unterdessen unter 'a.txt' ablegte, liegt wieder "
         "dort, traegt aber auch den versteckten Namen 'd/.stempix-6', der "
         "entfernt werden kann: Ein-/Ausgabefehler");
  expect({{OsError::kAlreadyDated, 0},
          Leftover::kEarlierName,
          kOk,
          "a-20261214.txt"},
         "stempix: 'a.txt' kann nicht in 'a-20261215.txt' umbenannt werden: "
         "die Datei traegt schon einen datierten Namen (von einem "
         "abgebrochenen oder einem noch laufenden Lauf von stempix); sie "
         "heisst auch 'a-20261214.txt'; ist kein Lauf mehr dabei, kann einer "
         "der beiden Namen entfernt werden");
  expect({kOk, Leftover::kFileOrTheirsAside, busy, "d/.stempix-4"},
         "stempix: 'a.txt' ist in 'a-20261215.txt' umbenannt; was zuletzt "
         "'a.txt' hiess, liegt nun unter 'd/.stempix-4'; ob es die Datei "
         "selbst ist oder was ein anderes Programm unterdessen dort ablegte, "
         "liess sich nicht feststellen: wird gerade benutzt");
}

TEST(MessagesTest, ReasonsFitWhatFailed) {
  const struct {
    std::string message, reason;
  } cases[] = {
      {RenameFailure("a", "b", {{OsError::kNotFound, 2}}),
       ": Datei oder Verzeichnis nicht gefunden"},
      {RenameFailure("a", "b", {{OsError::kCrossDevice, 18}}),
       ": alter und neuer Name liegen auf verschiedenen Dateisystemen"},
      {RenameFailure("a", "b", {{OsError::kDeviceName, 87}}),
       ": der Name bezeichnet ein Geraet"},
      {WriteFailure({OsError::kNoSpace, 28}),
       "Standardausgabe fehlgeschlagen: kein Platz mehr auf dem Datentraeger"},
      {WriteFailure({OsError::kOutputClosed, 32}), ": Ausgabe ist geschlossen"},
      {WriteFailure({OsError::kOutputStalled, 11}),
       ": die Ausgabe nimmt nichts an"},
      {RenameFailure("a", "b", {{OsError::kTryAgain, 11}}),
       ": voruebergehend nicht moeglich"},
      {WriteFailure({OsError::kOther, 1234}), ": Systemfehler 1234"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(c.message.ends_with(c.reason + std::string(kMessageEnd)))
        << c.message;
}

TEST(MessagesTest, IgnoredArgumentsAreNamedWithWhy) {
  EXPECT_EQ(IgnoredArguments({}), "");
  const auto other = [](std::string text, bool exact = true) {
    return IgnoredArgument{{.text = text, .separator = " ", .exact = exact},
                           Passed::kOneFilePerRun};
  };
  const struct {
    std::vector<IgnoredArgument> ignored;
    std::string message;
  } cases[] = {
      {{other("b.jpg")},
       "stempix: 'b.jpg' nicht beachtet; stempix benennt je Aufruf eine "
       "Datei um"},
      {{other("b.jpg"), other("c.jpg"), other("d.jpg")},
       "stempix: 'b.jpg' und 2 weitere Parameter nicht beachtet; stempix "
       "benennt je Aufruf eine Datei um"},
      {{{{.text = "-time", .separator = " "}, Passed::kMisspeltOption}},
       "stempix: '-time' nicht beachtet; die Uhrzeit haengt nur die Option "
       "/time an"},
      {{{{.text = "/TIME", .separator = " "}, Passed::kOptionMisplaced},
        other("x")},
       "stempix: '/TIME' und 1 weiterer Parameter nicht beachtet; stempix "
       "benennt je Aufruf eine Datei um; /time gilt nur direkt vor dem Namen "
       "oder als einziger Parameter nach ihm"},
      {{other("", false)},
       "stempix: ein Parameter ohne gueltige Unicode-Form nicht beachtet; "
       "stempix benennt je Aufruf eine Datei um"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IgnoredArguments(c.ignored), AsOnHost(c.message));
}

TEST(MessagesTest, EveryTextIsPlainAscii) {
  std::string all =
      RenameFailure("a", "b", {{OsError::kOther, 5}}) + NoEntryName("x/") +
      NotADirectory("x/") + ClockFailure() + UnquotedName("a b") +
      AliasNotCarried("A~1.TXT") +
      IgnoredArguments(
          {{{.text = "-time", .separator = " "}, Passed::kMisspeltOption},
           {{.text = "/time", .separator = " "}, Passed::kOptionMisplaced},
           {{.text = "", .separator = "", .exact = false},
            Passed::kOneFilePerRun}}) +
      UsageHint("--help") + std::string(kKeyPrompt) + std::string(kOutOfMemory);
  for (std::string_view line : kUsageLines) all += line;
  for (const Refused why :
       {Refused::kInexact, Refused::kEscapedQuote, Refused::kControlSeparator,
        Refused::kControlBefore, Refused::kMissingName, Refused::kWildcard})
    all += RefusalMessage({why, "a\\b"});
  for (int e = 0; e <= static_cast<int>(OsError::kOther); ++e) {
    all += WriteFailure({static_cast<OsError>(e), 1});
    all += RenameFailure("a", "b", {{static_cast<OsError>(e), 1}});
  }
  for (int left = 0; left <= static_cast<int>(Leftover::kEarlierName); ++left)
    all += RenameFailure("a", "b", {kOk, static_cast<Leftover>(left)});
  for (const char c : all) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}
