#include "fallback_outcome-posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The entry that the run linked or reserved (empty and under one name, as a
// placeholder is), and another program's.
constexpr Entry kOurs{1, 10, S_IFREG, 1, 0};
constexpr Entry kTheirs{1, 20, S_IFREG | 0644, 1, 5};
constexpr OsStatus kFailed{OsError::kIoError, 5};  // why the run failed
constexpr OsStatus kBusy{OsError::kBusy, 16};      // why a name stayed
const std::string kNewPath = "d/f-20261215.txt";
const std::string kPrivatePath = "d/.stempix-1";

// Every way that taking a name away can go, as Removal says: with each
// entry that the removal can have found (the run's own, another's, or not
// known), and with the private name where the run gave one. Where the check
// said "not ours" of the run's own entry, it is |not_ours|.
std::vector<Removal> EveryRemoval(const Entry& not_ours) {
  const struct {
    Removal::How how;
    bool ours, theirs, not_known, private_name;
  } hows[] = {
      {Removal::kRemoved, true, false, false, true},
      {Removal::kGone, false, false, true, false},
      {Removal::kMovedOn, false, false, true, false},
      {Removal::kMovedOn, false, false, true, true},  // its empty file kept
      {Removal::kPutBack, true, true, false, false},
      {Removal::kPutBackAndAside, true, true, false, true},
      {Removal::kLeftAside, true, true, true, true},
      {Removal::kNotMoved, true, true, true, false},
      {Removal::kNotRemoved, true, false, false, true},
      {Removal::kMaybeNotRemoved, true, false, false, true},
      {Removal::kUncertain, true, true, true, true},
  };
  std::vector<Removal> all;
  for (const auto& h : hows) {
    const bool checked_not_ours = h.how == Removal::kPutBack ||
                                  h.how == Removal::kPutBackAndAside ||
                                  h.how == Removal::kLeftAside;
    std::vector<std::optional<Entry>> whats;
    if (h.ours) whats.push_back(checked_not_ours ? not_ours : kOurs);
    if (h.theirs) whats.push_back(kTheirs);
    if (h.not_known) whats.push_back(std::nullopt);
    for (const std::optional<Entry>& what : whats)
      all.push_back({h.how, kBusy, what, h.private_name ? kPrivatePath : ""});
  }
  return all;
}

// Whose an entry is: the run's own (the file it linked, or its
// placeholder), another program's, or not known; and the empty file that a
// question of the run's own leaves.
enum class Whose { kNothing, kOurs, kTheirs, kNotKnown, kRunsEmptyFile };

// With |placeholder|, the run's own entry is an empty placeholder: one that
// another program wrote into or gave a second name is no longer only the
// run's.
Whose WhoseIs(const std::optional<Entry>& what, bool placeholder) {
  if (!what) return Whose::kNotKnown;
  if (!SameEntry(*what, kOurs)) return Whose::kTheirs;
  if (placeholder && !IsOurPlaceholder(*what, kOurs, true))
    return Whose::kNotKnown;
  return Whose::kOurs;
}

// What lies under the private name after |r|, as Removal says.
Whose UnderThePrivateName(const Removal& r, bool placeholder) {
  switch (r.how) {
    case Removal::kRemoved:
    case Removal::kGone:
    case Removal::kPutBack:
    case Removal::kNotMoved:
      return Whose::kNothing;
    case Removal::kMovedOn:
      return r.private_path.empty() ? Whose::kNothing : Whose::kRunsEmptyFile;
    case Removal::kPutBackAndAside:
    case Removal::kLeftAside:
    case Removal::kNotRemoved:
    case Removal::kUncertain:
      return WhoseIs(r.what, placeholder);
    case Removal::kMaybeNotRemoved:  // the run's own, or nothing
      return Whose::kNotKnown;
  }
  return Whose::kNotKnown;
}

// Whose a message says that a leftover is.
Whose WhoseItSays(Leftover left) {
  switch (left) {
    case Leftover::kNone:
    case Leftover::kUntilClosed:
    case Leftover::kEarlierName:
      return Whose::kNothing;
    case Leftover::kPlaceholder:
    case Leftover::kSecondName:
    case Leftover::kFileAside:
      return Whose::kOurs;
    case Leftover::kTheirsOfNewAside:
    case Leftover::kTheirsOfOldAside:
    case Leftover::kTheirsOfOldPutBackAndAside:
    case Leftover::kTheirsOfNewPutBackAndAside:
      return Whose::kTheirs;
    case Leftover::kPlaceholderOrTheirs:
    case Leftover::kFileOrTheirsAside:
    case Leftover::kUncertain:
      return Whose::kNotKnown;
    case Leftover::kEmptyFile:
      return Whose::kRunsEmptyFile;
  }
  return Whose::kNothing;
}

bool Names(const RenameResult& result, const std::string& path) {
  return result.left_at == path || result.also_at == path;
}

// What holds for every outcome: a leftover says where it lies; whatever
// lies under the private name is named, as whose it is where that is known;
// and a name that the run's own entry may still bear besides the one it
// is to keep is named too (|may_bear_new|: the new name).
void ExpectTold(const Removal& r, const RenameResult& result, bool may_bear_new,
                bool placeholder) {
  EXPECT_EQ(result.left == Leftover::kNone, result.left_at.empty());
  EXPECT_TRUE(result.also_at.empty() || !result.left_at.empty());
  EXPECT_NE(result.left, Leftover::kUntilClosed);
  EXPECT_NE(result.left, Leftover::kEarlierName);
  const Whose aside = UnderThePrivateName(r, placeholder);
  if (aside != Whose::kNothing) {
    EXPECT_TRUE(Names(result, r.private_path))
        << "the private name goes untold";
  }
  if (aside != Whose::kNothing && result.left_at == r.private_path) {
    const Whose said = WhoseItSays(result.left);
    if (aside != Whose::kNotKnown) {
      EXPECT_EQ(said, aside);
    }
    EXPECT_TRUE(aside == Whose::kRunsEmptyFile ||
                said != Whose::kRunsEmptyFile);
  }
  if (may_bear_new) {
    EXPECT_TRUE(Names(result, kNewPath)) << "the new name goes untold";
  }
}

std::string Trace(const Removal& r) {
  return "how " + std::to_string(r.how) + ", what " +
         (r.what ? std::to_string(r.what->ino) : "not known") + ", aside '" +
         r.private_path + "'";
}

TEST(FallbackOutcomeTest, OnceTheOldNameWasTakenTheRunSaysWhereTheFileIs) {
  for (const Removal& r : EveryRemoval(kOurs)) {
    SCOPED_TRACE(Trace(r));
    const std::optional<RenameResult> result = AfterOldNameTaken(r, kOurs);
    // Where the old name could not be moved, or it cannot be told whether
    // it was, the caller goes on: it knows the new name.
    const bool goes_on =
        r.how == Removal::kNotMoved || r.how == Removal::kUncertain;
    ASSERT_EQ(result.has_value(), !goes_on);
    if (goes_on) continue;
    // The file moved aside and not taken for ours no longer bears the new
    // name: never a success while it does not.
    const bool lost_the_new_name =
        WhoseIs(r.what, false) == Whose::kOurs &&
        (r.how == Removal::kPutBack || r.how == Removal::kPutBackAndAside ||
         r.how == Removal::kLeftAside);
    EXPECT_EQ(result->status.error,
              lost_the_new_name ? OsError::kExists : OsError::kNone);
    ExpectTold(r, *result, false, false);
  }
}

TEST(FallbackOutcomeTest, TakingTheNewNameBackNamesEveryNameTheFileMayBear) {
  for (const Removal& r : EveryRemoval(kOurs)) {
    SCOPED_TRACE(Trace(r));
    const RenameResult result =
        AfterNewNameTakenBack(r, kOurs, kFailed, kNewPath);
    // The old name could not be taken away: a failure, whatever the new
    // name's did.
    EXPECT_EQ(result.status.error, kFailed.error);
    const bool may_bear_new =
        r.how == Removal::kNotMoved || r.how == Removal::kUncertain ||
        (WhoseIs(r.what, false) == Whose::kOurs &&
         (r.how == Removal::kPutBack || r.how == Removal::kPutBackAndAside));
    ExpectTold(r, result, may_bear_new, false);
  }
}

TEST(FallbackOutcomeTest, TakingThePlaceholderBackNamesWhereItMayStay) {
  // The placeholder, given a second name by another program: not ours
  // any more, but the run's own entry all the same.
  Entry linked = kOurs;
  linked.links = 2;
  for (const Removal& r : EveryRemoval(linked)) {
    SCOPED_TRACE(Trace(r));
    const RenameResult result =
        AfterPlaceholderTakenBack(r, kOurs, kFailed, kNewPath);
    EXPECT_EQ(result.status.error, kFailed.error);
    const Whose what = WhoseIs(r.what, true);
    const bool may_bear_new =
        r.how == Removal::kUncertain ||
        ((r.how == Removal::kNotMoved || r.how == Removal::kPutBack) &&
         what != Whose::kTheirs);
    ExpectTold(r, result, may_bear_new, true);
    // What still bears the new name is called the placeholder where it is
    // the run's own, and only there.
    const bool still_there =
        r.how == Removal::kNotMoved || r.how == Removal::kPutBack;
    if (still_there && result.left_at == kNewPath && what != Whose::kNotKnown) {
      EXPECT_EQ(WhoseItSays(result.left) == Whose::kOurs, what == Whose::kOurs);
    }
  }
}

TEST(FallbackOutcomeTest, OurPlaceholderIsAnEmptyFileUnderOneName) {
  Entry written = kOurs;
  written.size = 1;
  Entry linked = kOurs;
  linked.links = 2;
  Entry folder = kOurs;
  folder.mode = S_IFDIR;
  Entry another = kOurs;
  another.ino = 30;
  const struct {
    const char* what;
    Entry now;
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
