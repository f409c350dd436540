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
  expect({io, Leftover::kUnconfirmed, busy, "d/.stempix-1"},
         failed +
             "'a.txt' ist unveraendert; ob 'd/.stempix-1' der leere "
             "Platzhalter dieses Laufs ist oder was ein anderes "
             "Programm an seine Stelle setzte, liess sich nicht "
             "feststellen: wird gerade benutzt");
  expect({io, Leftover::kSecondName, busy, "a-20261215.txt"},
         failed +
             "die Datei traegt nun auch den Namen 'a-20261215.txt': "
             "wird gerade benutzt");
  expect({io, Leftover::kFileAside, busy, "d/.stempix-5"},
         failed +
             "die Datei selbst liegt nun unter 'd/.stempix-5': wird "
             "gerade benutzt");
  expect({io, Leftover::kTheirsOfNew, kOk, "d/.stempix-2"},
         failed +
             "was unterdessen den neuen Namen bekam, liegt nun unter "
             "'d/.stempix-2'");
  // Renamed, but another program's save under the old name could not be
  // put back.
  expect({kOk, Leftover::kTheirsOfOld, kOk, "d/.stempix-3"},
         "stempix: 'a.txt' ist in 'a-20261215.txt' umbenannt; was ein "
         "anderes Programm unterdessen unter 'a.txt' ablegte, liegt nun "
         "unter 'd/.stempix-3'");
  // Put back, but its hidden name could not be removed.
  expect({kOk, Leftover::kTheirsOfOldTwice, io, "d/.stempix-6"},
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
  expect({kOk, Leftover::kOldUnconfirmed, busy, "d/.stempix-4"},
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

TEST(MessagesTest, NamesAreQuotedForTheShell) {
  const struct {
    std::string_view name, quoted;
  } cases[] = {
      {"plain.txt", "'plain.txt'"},
      {"", "''"},
      {"a b$c\"d!", "'a b$c\"d!'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"a\\nb", "'a\\nb'"},  // a backslash and an n: no escape
      {"it's", "\"it's\""},
      {"it's \\", "'it'\\''s \\'"},
      {"a\x01\tb", "'a'$'\\001\\t''b'"},
      {"x\x7f", "'x'$'\\177'"},
      {"a\x9b"
       "b",
       "'a'$'\\233''b'"},  // C1 as a byte
      {"a\xc2\x9b"
       "b",
       "'a'$'\\302\\233''b'"},                   // C1 in UTF-8
      {"\xff\xc3", "''$'\\377\\303'"},           // not UTF-8
      {"\xe0\x80\xaf", "''$'\\340\\200\\257'"},  // overlong
      {"B\xc3\xa4r \xe6\x97\xa5 \xf0\x9f\x93\x85",
       "'B\xc3\xa4r \xe6\x97\xa5 "
       "\xf0\x9f\x93\x85'"},
      // Right-to-left override: "x<RLO>txt.exe" would read "xexe.txt".
      {"x\xe2\x80\xaetxt.exe", "'x'$'\\342\\200\\256''txt.exe'"},
      {"a\xe2\x81\xa6"
       "b\xe2\x80\xa8",
       "'a'$'\\342\\201\\246''b'$'\\342\\200\\250'"},
      // Zero-width, and a combining mark where it would sit on the quote or
      // the slash.
      {"a\xe2\x80\x8b.txt", "'a'$'\\342\\200\\213''.txt'"},
      {"\xcc\x81/e\xcc\x81", "''$'\\314\\201''/e\xcc\x81'"},
      {"d/\xcc\x81", "'d/'$'\\314\\201'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuoted(c.name, true), c.quoted);

  // Where the output is not UTF-8, a UTF-8 character's bytes could act as
  // C1 controls there: "\xc4\x9b" ends in CSI.
  EXPECT_EQ(ShellQuoted("\xc4\x9b.txt", false), "''$'\\304\\233''.txt'");
  EXPECT_EQ(ShellQuoted("it's", false), "\"it's\"");
}

TEST(MessagesTest, NamesAreQuotedForWindows) {
  // Double quotes, which no Windows name holds, so a name can be pasted back
  // into cmd or PowerShell; what a console must not show raw goes as its
  // code point in angle brackets, which no Windows name holds either.
  const struct {
    std::string_view name, quoted;
  } cases[] = {
      {"Peter's Bericht.txt", "\"Peter's Bericht.txt\""},
      {"C:\\Daten\\a b$c!%d.txt", "\"C:\\Daten\\a b$c!%d.txt\""},
      {"", "\"\""},
      {"Bericht M\xc3\xa4rz \xf0\x9f\x93\x85.txt",
       "\"Bericht M\xc3\xa4rz \xf0\x9f\x93\x85.txt\""},
      // Right-to-left override: "x<RLO>txt.exe" would read "xexe.txt".
      {"x\xe2\x80\xaetxt.exe", "\"x<U+202E>txt.exe\""},
      {"a\xe2\x80\xa8"
       "b\xe2\x81\xa6",
       "\"a<U+2028>b<U+2066>\""},
      {"a\tb\x7f\xc2\x9b", "\"a<U+0009>b<U+007F><U+009B>\""},
      {"\xff.txt", "\"<FF>.txt\""},  // not UTF-8
      // The last surrogate is no character; the first private one stands.
      {"\xed\xbf\xbf\xee\x80\x80", "\"<ED><BF><BF>\xee\x80\x80\""},
      // What shows nothing: a zero-width blank, a joiner, an Arabic letter
      // mark, a word joiner and the byte order mark; and a combining mark
      // at the start of the name or of an element, which would sit on the
      // quote or the backslash. Within a word it stays.
      {"a\xe2\x80\x8b\xe2\x80\x8d\xd8\x9c\xe2\x81\xa0\xef\xbb\xbf.txt",
       "\"a<U+200B><U+200D><U+061C><U+2060><U+FEFF>.txt\""},
      {"\xcc\x81x\\\xcc\x88y\xcc\x88.txt",
       "\"<U+0301>x\\<U+0308>y\xcc\x88.txt\""},
      // The last combining half mark, and the first character after them.
      {"\xef\xb8\xafx\\\xef\xb8\xb0", "\"<U+FE2F>x\\\xef\xb8\xb0\""},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsQuoted(c.name), c.quoted);
}

TEST(MessagesTest, WhatShowsNothingIsEscapedAsTheUnicodeDataSays) {
  // A soft hyphen, a combining grapheme joiner, a Hangul filler, a
  // variation selector, a tag letter, an inhibit-swapping format control and
  // the Mongolian vowel separator: each shows nothing, or next to nothing.
  // And the blanks that are not U+0020 but look like it, so that a name
  // with one would seem to hold an ordinary blank: the space separators,
  // from the no-break space to the ideographic space, and the braille
  // blank.
  const struct {
    std::string_view utf8, code;
  } invisible[] = {
      {"\xc2\xad", "00AD"},          {"\xcd\x8f", "034F"},
      {"\xe3\x85\xa4", "3164"},      {"\xef\xb8\x8f", "FE0F"},
      {"\xf3\xa0\x81\x81", "E0041"}, {"\xe2\x81\xaa", "206A"},
      {"\xe1\xa0\x8e", "180E"},      {"\xc2\xa0", "00A0"},
      {"\xe1\x9a\x80", "1680"},      {"\xe2\x80\x80", "2000"},
      {"\xe2\x80\x83", "2003"},      {"\xe2\x80\x8a", "200A"},
      {"\xe2\x80\xaf", "202F"},      {"\xe2\x81\x9f", "205F"},
      {"\xe3\x80\x80", "3000"},      {"\xe2\xa0\x80", "2800"},
  };
  for (const auto& c : invisible) {
    SCOPED_TRACE(c.code);
    const std::string name = "a" + std::string(c.utf8) + "b.txt";
    EXPECT_EQ(WindowsQuoted(name), "\"a<U+" + std::string(c.code) + ">b.txt\"");
    std::string octal;
    for (const char byte : c.utf8) {
      const auto b = static_cast<unsigned char>(byte);
      octal += "\\" + std::to_string(b >> 6) + std::to_string((b >> 3) & 7) +
               std::to_string(b & 7);
    }
    EXPECT_EQ(ShellQuoted(name, true), "'a'$'" + octal + "''b.txt'");
  }
  // What shows itself stays as it is: letters, a Hangul syllable, an emoji
  // without a selector, a combining accent on its letter, the ordinary
  // blank, and a braille pattern with dots.
  for (const std::string_view name :
       {"\xc3\xa4\xe2\x82\xac", "\xed\x95\x9c", "\xf0\x9f\x93\x85", "e\xcc\x81",
        "a b", "\xe2\xa0\x81"})
    EXPECT_EQ(WindowsQuoted(name), "\"" + std::string(name) + "\"");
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
  for (const Why why :
       {Why::kInexact, Why::kEscapedQuote, Why::kControlSeparator,
        Why::kControlBefore, Why::kMissingName, Why::kWildcard})
    all += RefusalMessage({why, "a\\b"});
  for (int e = 0; e <= static_cast<int>(OsError::kOther); ++e) {
    all += WriteFailure({static_cast<OsError>(e), 1});
    all += RenameFailure("a", "b", {{static_cast<OsError>(e), 1}});
  }
  for (int left = 0; left <= static_cast<int>(Leftover::kEarlierName); ++left)
    all += RenameFailure("a", "b", {kOk, static_cast<Leftover>(left)});
  for (const char c : all) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}
