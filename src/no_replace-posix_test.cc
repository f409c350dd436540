/*
 * Checks how the fallback rename words its result after it has taken a name away, from made-up
 * outcomes and without making a file. Three tables follow the moments at which a name is taken:
 * the old name once the file is linked, the new name after a failure, and the placeholder after a
 * failure. Each row feeds one Removal to the function for that moment, and Expect compares the
 * error and what is reported as left, and where. The last test covers the check that tells the
 * run's own placeholder from another entry.
 */
#include "no_replace-posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace {

// The file that the run linked or reserved, and another program's.
constexpr Entry kOurs{1, 10, S_IFREG, 1, 0};
// Shares the first number with kOurs but not the second (20 against 10), and holds 5 bytes, so it
// passes neither for the same file nor for an empty placeholder.
constexpr Entry kTheirs{1, 20, S_IFREG | 0644, 1, 5};
// Where a removal fails with this while kIo is given as the rename's failure, the expected
// kIoError shows which of the two is reported.
constexpr OsStatus kBusy{OsError::kBusy, 16};
constexpr OsStatus kIo{OsError::kIoError, 5};

// One row: the outcome fed in, then the three parts of the result it must lead to.
struct Case {
  const char* what;
  Removal removal;
  OsError status;
  Leftover left;
  // Empty exactly in the rows where |left| is kNone: whatever is left behind must come with a
  // place to find it.
  const char* left_at;
};

// Compares the kind of error only, not the system's code, and leaves |also_at| to the caller.
void Expect(const Case& c, const RenameResult& result) {
  // All rows fail at the same lines below, so the row's name has to go into the message.
  SCOPED_TRACE(c.what);
  EXPECT_EQ(result.status.error, c.status);
  EXPECT_EQ(result.left, c.left);
  EXPECT_EQ(result.left_at, c.left_at);
}

// The file already has its new name through the link, so the rename counts as done even when
// another program's entry turned up under the old name. It becomes kExists where the file itself
// was put back or is aside, as the new name was then taken from it. With kKept the file has both
// names, so that is a success with a second name.
TEST(NoReplaceTest, AfterTheOldNameWasTakenFromTheLinkedFile) {
  // The entry found decides as much as the removal does: kAside gives kFileAside for kOurs,
  // kTheirsOfOld for kTheirs and kOldUnconfirmed when the entry is not known.
  const Case cases[] = {
      {"removed", {Removal::kRemoved}, OsError::kNone, Leftover::kNone, ""},
      {"gone meanwhile", {Removal::kGone}, OsError::kNone, Leftover::kNone, ""},
      {"another's save put back",
       {Removal::kPutBack, kOk, kTheirs},
       OsError::kNone,
       Leftover::kNone,
       ""},
      {"the file put back: the new name was taken from it",
       {Removal::kPutBack, kOk, kOurs},
       OsError::kExists,
       Leftover::kNone,
       ""},
      {"the file aside",
       {Removal::kAside, kIo, kOurs, "d/.stempix-1"},
       OsError::kExists,
       Leftover::kFileAside,
       "d/.stempix-1"},
      {"another's save aside",
       {Removal::kAside, kIo, kTheirs, "d/.stempix-2"},
       OsError::kNone,
       Leftover::kTheirsOfOld,
       "d/.stempix-2"},
      {"unknown aside",
       {Removal::kAside, kIo, std::nullopt, "d/.stempix-3"},
       OsError::kNone,
       Leftover::kOldUnconfirmed,
       "d/.stempix-3"},
      {"another's save put back, its hidden name kept",
       {Removal::kPutBackTwice, kIo, kTheirs, "d/.stempix-5"},
       OsError::kNone,
       Leftover::kTheirsOfOldTwice,
       "d/.stempix-5"},
      {"the file put back, its hidden name kept",
       {Removal::kPutBackTwice, kIo, kOurs, "d/.stempix-6"},
       OsError::kExists,
       Leftover::kSecondName,
       "d/.stempix-6"},
      {"moved on by another program",
       {Removal::kMovedAway},
       OsError::kNone,
       Leftover::kNone,
       ""},
      {"moved on, the probe's empty file kept",
       {Removal::kMovedAway, kIo, std::nullopt, "d/.stempix-7"},
       OsError::kNone,
       Leftover::kEmptyFile,
       "d/.stempix-7"},
      {"kept: held open on a share",
       {Removal::kKept, kBusy, kOurs, "d/.stempix-4"},
       OsError::kNone,
       Leftover::kSecondName,
       "d/.stempix-4"},
  };
  for (const Case& c : cases) {
    // No result means that the rename cannot end here and the new name has to be taken back.
    const std::optional<RenameResult> result =
        AfterOldNameTaken(c.removal, kOurs);
    // Must end the test: the next line would read an empty optional.
    ASSERT_TRUE(result.has_value()) << c.what;
    Expect(c, *result);
  }
  // Stuck: the new name must go again.
  EXPECT_FALSE(AfterOldNameTaken({Removal::kStuck, kIo, kOurs}, kOurs));
}

// The rename has failed with kIo, and that stays the error whatever became of the new name. The
// place is the hidden name where the file is aside or kept there, but the new name where it is
// stuck or was put back, even if a hidden name remains as well.
TEST(NoReplaceTest, AfterTheNewNameWasTakenBackFromTheLinkedFile) {
  // The same kAside with kTheirs gave kTheirsOfOld in the test above; here it is kTheirsOfNew, as
  // the entry was taken from the other name.
  const Case cases[] = {
      {"removed", {Removal::kRemoved}, OsError::kIoError, Leftover::kNone, ""},
      {"another's put back",
       {Removal::kPutBack, kOk, kTheirs},
       OsError::kIoError,
       Leftover::kNone,
       ""},
      {"another's aside",
       {Removal::kAside, kBusy, kTheirs, "d/.stempix-1"},
       OsError::kIoError,
       Leftover::kTheirsOfNew,
       "d/.stempix-1"},
      {"the file aside",
       {Removal::kAside, kBusy, kOurs, "d/.stempix-2"},
       OsError::kIoError,
       Leftover::kSecondName,
       "d/.stempix-2"},
      {"kept",
       {Removal::kKept, kBusy, kOurs, "d/.stempix-3"},
       OsError::kIoError,
       Leftover::kSecondName,
       "d/.stempix-3"},
      {"stuck",
       {Removal::kStuck, kBusy, kOurs},
       OsError::kIoError,
       Leftover::kSecondName,
       "d/f-1.txt"},
      {"another's put back, its hidden name kept",
       {Removal::kPutBackTwice, kBusy, kTheirs, "d/.stempix-4"},
       OsError::kIoError,
       Leftover::kTheirsOfNewTwice,
       "d/.stempix-4"},
      // The file itself goes back under the new name where it no longer
      // bears the old one: it bears the new name, which the message names.
      {"the file put back",
       {Removal::kPutBack, kOk, kOurs},
       OsError::kIoError,
       Leftover::kSecondName,
       "d/f-1.txt"},
      {"the file put back, its hidden name kept",
       {Removal::kPutBackTwice, kBusy, kOurs, "d/.stempix-5"},
       OsError::kIoError,
       Leftover::kSecondName,
       "d/f-1.txt"},
      {"not known",
       {Removal::kUnknown, kIo, std::nullopt, "d/.stempix-6"},
       OsError::kIoError,
       Leftover::kUncertain,
       "d/f-1.txt"},
  };
  for (const Case& c : cases)
    Expect(c, AfterNewNameTakenBack(c.removal, kOurs, kIo, "d/f-1.txt"));
  // The hidden name goes into the message too.
  EXPECT_EQ(AfterNewNameTakenBack(
                {Removal::kUnknown, kIo, std::nullopt, "d/.stempix-6"}, kOurs,
                kIo, "d/f-1.txt")
                .also_at,
            "d/.stempix-6");
}

// Goes through much the same removals, but kOurs is now the empty file that reserved the new name.
// What stays behind is therefore reported as kPlaceholder where the linked file gave kSecondName,
// and an entry that is stuck and not ours as kUnconfirmed.
TEST(NoReplaceTest, AfterThePlaceholderWasTakenBack) {
  const Case cases[] = {
      {"removed", {Removal::kRemoved}, OsError::kIoError, Leftover::kNone, ""},
      {"another's put back",
       {Removal::kPutBack, kOk, kTheirs},
       OsError::kIoError,
       Leftover::kNone,
       ""},
      {"another's aside",
       {Removal::kAside, kBusy, kTheirs, "d/.stempix-1"},
       OsError::kIoError,
       Leftover::kTheirsOfNew,
       "d/.stempix-1"},
      {"unknown aside",
       {Removal::kAside, kBusy, std::nullopt, "d/.stempix-2"},
       OsError::kIoError,
       Leftover::kUnconfirmed,
       "d/.stempix-2"},
      {"ours put back: another program gave it a second name",
       {Removal::kPutBack, kOk, kOurs},
       OsError::kIoError,
       Leftover::kPlaceholder,
       "d/f-1.txt"},
      {"ours stuck",
       {Removal::kStuck, kBusy, kOurs},
       OsError::kIoError,
       Leftover::kPlaceholder,
       "d/f-1.txt"},
      {"another's stuck",
       {Removal::kStuck, kBusy, kTheirs},
       OsError::kIoError,
       Leftover::kUnconfirmed,
       "d/f-1.txt"},
      {"kept",
       {Removal::kKept, kBusy, kOurs, "d/.stempix-3"},
       OsError::kIoError,
       Leftover::kPlaceholder,
       "d/.stempix-3"},
      {"another's put back, its hidden name kept",
       {Removal::kPutBackTwice, kBusy, kTheirs, "d/.stempix-4"},
       OsError::kIoError,
       Leftover::kTheirsOfNewTwice,
       "d/.stempix-4"},
  };
  for (const Case& c : cases)
    Expect(c, AfterPlaceholderTakenBack(c.removal, kOurs, kIo, "d/f-1.txt"));
}

// Kind, size and link count must fit on every file system; the file's number counts only where the
// third argument says that numbers last.
TEST(NoReplaceTest, OurPlaceholderIsAnEmptyFileUnderOneName) {
  // This and the next three variants change one field of kOurs each, so a wrong answer points to
  // the field that was not checked.
  Entry written = kOurs;
  written.size = 1;
  Entry linked = kOurs;
  linked.links = 2;
  Entry folder = kOurs;
  // Assigned, not or'ed in: S_IFREG and S_IFDIR are values of one type field, not separate flags.
  folder.mode = S_IFDIR;
  Entry another = kOurs;
  another.ino = 30;
  const struct {
    const char* what;
    Entry now;
    // The answers expected with the third argument true and false. They differ in one row only,
    // the empty file numbered 30 instead of 10.
    bool where_numbers_last, elsewhere;
  } cases[] = {
      {"the same", kOurs, true, true},
      // Where numbers do not last, an empty file in its place cannot be
      // told from it.
      {"another empty file", another, false, true},
      {"another's file", kTheirs, false, false},
      {"written into", written, false, false},
      {"given a second name", linked, false, false},
      {"a folder", folder, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOurPlaceholder(c.now, kOurs, true), c.where_numbers_last)
        << c.what;
    EXPECT_EQ(IsOurPlaceholder(c.now, kOurs, false), c.elsewhere) << c.what;
  }
}

}  // namespace
