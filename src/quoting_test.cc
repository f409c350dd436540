#include "quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(QuotingTest, NamesAreQuotedForTheShell) {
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

TEST(QuotingTest, NamesAreQuotedForWindows) {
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

TEST(QuotingTest, WhatShowsNothingIsEscapedAsTheUnicodeDataSays) {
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

}  // namespace
