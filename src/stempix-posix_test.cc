// Runs the POSIX stempix on real files in a fresh temporary directory: what
// only POSIX systems have, such as symbolic links, permissions, time zones
// and FUSE file systems without the atomic no-replace rename.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "program_test.h"
#include "scoped_tz.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ProgramTest, NameTooLongOnceStampedIsReported) {
  const std::string name = std::string(250, 'a') + ".txt";  // 254 bytes
  Write(name, "x");
  const ProcessResult result = Run({name, "/time"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": Name zu lang\n")) << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{name, "x"}}));
}

TEST_F(ProgramTest, SymbolicLinksAreRenamedAsLinks) {
  Write("target.txt", "target");
  fs::create_symlink("target.txt", Path("live.txt"));
  fs::create_symlink("nowhere.txt", Path("dangling.txt"));
  EXPECT_EQ(Run({"live.txt"}).exit_code, 0);
  EXPECT_EQ(Run({"dangling.txt"}).exit_code, 0);
  const std::string live = FindStamped("live", ".txt");
  const std::string dangling = FindStamped("dangling", ".txt");
  ASSERT_NE(live, "");
  ASSERT_NE(dangling, "");
  EXPECT_TRUE(fs::is_symlink(Path(live)));
  EXPECT_EQ(fs::read_symlink(Path(live)), "target.txt");
  EXPECT_TRUE(fs::is_symlink(Path(dangling)));
  EXPECT_EQ(fs::read_symlink(Path(dangling)), "nowhere.txt");
  EXPECT_EQ(Read("target.txt"), "target");
  EXPECT_FALSE(fs::exists(Path("nowhere.txt")));
  EXPECT_FALSE(fs::is_symlink(Path("live.txt")));
}

TEST_F(ProgramTest, ReadOnlyDirectoryIsReportedAndNothingChanges) {
  // As root the permission would not count, so the run drops to "nobody".
  Write("locked/file.txt", "x");
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(Path("locked"),
                  fs::perms::owner_read | fs::perms::owner_exec |
                      fs::perms::others_read | fs::perms::others_exec);
  RunOptions options = Here();
  options.unprivileged = true;
  const ProcessResult result = RunProgram({"locked/file.txt"}, options);
  fs::permissions(Path("locked"), fs::perms::owner_all);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": Zugriff verweigert\n")) << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"locked", "<dir>"}, {"locked/file.txt", "x"}}));
}

// What a run ended by force (SIGKILL, a power loss) on a share can leave,
// and what the next run of the same command says of it, changing nothing.
TEST_F(ProgramTest, WhatAKilledRunLeftIsNamedByTheNextRun) {
  const auto says = [](const ProcessResult& result, const std::string& text) {
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
  };
  // Killed after the link: the file under its old and its new name.
  Write("f.txt", "MINE");
  for (const std::string& stamp : StampsBetween(Now(), Now() + 10, false))
    fs::create_hard_link(Path("f.txt"), Path("f" + stamp + ".txt"));
  auto before = Tree();
  says(Run({"f.txt"}), "zweiter Name derselben Datei");
  EXPECT_EQ(Tree(), before);

  // Killed after moving the old name aside: the new name, and a private
  // second name of the same file. Another dated file is no concern of it.
  Empty();
  Write("g-20261215.txt", "MINE");
  Write("g-20261214.txt", "OLDER");
  fs::create_hard_link(Path("g-20261215.txt"), Path(".stempix-4242-1-1"));
  before = Tree();
  const ProcessResult aside = Run({"g.txt"});
  says(aside, "'g-20261215.txt' umbenannt");
  says(aside, "versteckten Namen '.stempix-4242-1-1'");
  EXPECT_EQ(Tree(), before);

  // Killed before the rename onto its placeholder: the empty placeholder,
  // without permissions, under the new name.
  Empty();
  Write("h.txt", "MINE");
  std::vector<std::string> placeholders;
  for (const std::string& stamp : StampsBetween(Now(), Now() + 10, false)) {
    placeholders.push_back("h" + stamp + ".txt");
    Write(placeholders.back(), "");
    fs::permissions(Path(placeholders.back()), fs::perms::none);
  }
  says(Run({"h.txt"}), "Platzhalter");
  // Only root may read them: their permissions and size show that they
  // stayed as they were.
  std::map<std::string, std::string> left = {{"h.txt", "MINE"}};
  for (const std::string& name : placeholders) {
    EXPECT_EQ(fs::status(Path(name)).permissions(), fs::perms::none) << name;
    EXPECT_EQ(fs::file_size(Path(name)), 0u) << name;
    fs::permissions(Path(name), fs::perms::owner_read);
    left[name] = "";
  }
  EXPECT_EQ(Tree(), left);
}

TEST_F(ProgramTest, StampFollowsTheLocalTimeZone) {
  // Fourteen hours ahead of UTC and eleven behind: the dates always differ.
  for (const std::string tz : {"XST-14", "YST+11", "NPT-5:45"}) {
    const ScopedTz zone(tz);
    ExpectRenamed({"zone.txt", "/time"}, "zone.txt", "zone", ".txt", true);
  }
}

TEST_F(ProgramTest, AZoneThatCannotBeLoadedIsAClockFailure) {
  // The C library would take such a zone for UTC, and the stamp could be a
  // day off. A rule and an empty TZ need no zone file.
  const struct {
    std::string tz;
    bool loads;
  } cases[] = {
      {"Europe/Berln", false},
      {":/nonexistent/zone", false},
      {"/dev/null", false},  // a file, but no zone
      // Begins like a rule, which the C library reads in part.
      {"CET-1CEST/x", false},
      {"Etc/GMT-14", true},
      {"XST-14", true},
      {"<+0545>-5:45", true},
      {"", true},
      {"UTC", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    const ScopedTz zone(c.tz);
    if (c.loads) {
      ExpectRenamed({"zone.txt"}, "zone.txt", "zone", ".txt", false);
      continue;
    }
    Write("zone.txt", "x");
    const ProcessResult result = Run({"zone.txt"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "stempix: Datum und Uhrzeit lassen sich nicht lesen; nichts "
              "umbenannt\n");
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"zone.txt", "x"}}));
  }
}

TEST_F(ProgramTest, NamesOutsideAsciiAreEscapedWhereTheOutputIsNotUtf8) {
  // The second byte of "\xc4\x9b" is CSI on an 8-bit terminal.
  const std::string name = "\xc4\x9b.txt";
  const struct {
    std::string locale, quoted;
  } cases[] = {
      {"C.UTF-8", "'\xc4\x9b.txt'"},
      {"C", "''$'\\304\\233''.txt'"},
  };
  for (const auto& c : cases) {
    RunOptions options = Here();
    options.wrapper = {"env", "LC_ALL=" + c.locale};
    const ProcessResult result = RunProgram({name}, options);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.starts_with("stempix: " + c.quoted + " kann nicht"))
        << result.err;
  }
}

// Runs on FUSE file systems, which know no atomic no-replace rename.
class FuseTest : public ProgramTest {
 protected:
  void TearDown() override {
    // A user other than root mounts through fusermount3, and unmounts so.
    const std::string unmount = geteuid() == 0 ? "umount" : "fusermount3 -u";
    if (!mounted_.empty())
      std::system((unmount + " '" + mounted_.string() + "'").c_str());
    ProgramTest::TearDown();
  }

  // The mounting tools of a user other than root lie outside their PATH
  // (mkfs.fat in /usr/sbin), so each shell command here looks there too.
  static std::string WithSbin(const std::string& command) {
    return "PATH=\"$PATH:/usr/sbin:/sbin\"; export PATH; " + command;
  }

  // Why mounting with |tools| cannot work here, or "" when it may.
  static std::string CannotMount(std::string tools) {
    if (access("/dev/fuse", R_OK | W_OK) != 0)
      return "mounting with FUSE needs access to /dev/fuse";
    if (geteuid() != 0) tools += " fusermount3";
    for (std::size_t start = 0; start < tools.size();) {
      const std::size_t end = std::min(tools.find(' ', start), tools.size());
      const std::string tool = tools.substr(start, end - start);
      if (std::system(WithSbin("command -v " + tool + " >/dev/null").c_str()) !=
          0)
        return "mounting needs " + tool;
      start = end + 1;
    }
    return "";
  }

  // Runs |command|, which mounts the folder "mnt"; true when it did. The
  // mount is taken down after the test.
  bool Mount(const std::string& command) {
    if (std::system(WithSbin("(" + command + ") >/dev/null 2>&1").c_str()) != 0)
      return false;
    mounted_ = Path("mnt");
    return true;
  }

  // On the mount, a file and a folder (holding one, with |nested|) are
  // stamped, and a file whose new name is taken stays. The result shows in
  // the folder |seen|: the mount itself, or the folder that it mirrors.
  void ExpectStampsWithoutReplacing(const std::string& seen, bool nested) {
    std::ofstream(mounted_ / "a.txt") << "first";
    fs::create_directories(mounted_ / "d.x");
    if (nested) fs::create_directory(mounted_ / "d.x" / "sub");
    RunOptions options = Here();
    options.directory = mounted_.string();
    for (const std::string name : {"a.txt", "d.x"}) {
      const ProcessResult result = RunProgram({name}, options);
      EXPECT_EQ(result.exit_code, 0) << name << ": " << result.err;
    }
    std::ofstream(mounted_ / "a.txt") << "second";
    const ProcessResult taken = RunProgram({"a.txt"}, options);
    EXPECT_EQ(taken.exit_code, 2);
    EXPECT_TRUE(taken.err.ends_with("der neue Name ist bereits vergeben\n"))
        << taken.err;

    const std::string a = FindStamped(seen + "/a", ".txt");
    const std::string d = FindStamped(seen + "/d", ".x");
    ASSERT_NE(a, "");
    ASSERT_NE(d, "");
    const std::size_t from = seen.size() + 1;
    std::map<std::string, std::string> expected = {{"a.txt", "second"},
                                                   {a.substr(from), "first"},
                                                   {d.substr(from), "<dir>"}};
    if (nested) expected[d.substr(from) + "/sub"] = "<dir>";
    EXPECT_EQ(Tree(seen), expected);
  }

  fs::path mounted_;
};

TEST_F(FuseTest, OnBindfsWhichRefusesTheAtomicFlag) {
  if (const std::string why = CannotMount("bindfs"); !why.empty())
    STEMPIX_SKIP(why);
  fs::create_directory(Path("lower"));
  fs::create_directory(Path("mnt"));
  // Only root may let other users into a FUSE mount by default.
  const std::string others = geteuid() == 0 ? "" : "--no-allow-other ";
  if (!Mount("bindfs " + others + "'" + Path("lower").string() + "' '" +
             Path("mnt").string() + "'"))
    STEMPIX_SKIP("bindfs could not mount here");
  // The flag is refused, so the program must take its fallback.
  std::ofstream(Path("mnt/probe")) << "x";
  ASSERT_NE(renameat2(AT_FDCWD, Path("mnt/probe").c_str(), AT_FDCWD,
                      Path("mnt/probe2").c_str(), RENAME_NOREPLACE),
            0);
  ASSERT_EQ(errno, EINVAL);
  fs::remove(Path("mnt/probe"));
  ExpectStampsWithoutReplacing("lower", true);
}

TEST_F(FuseTest, OnFatWhichKnowsNoRenameOntoAFolderNorPermissions) {
  if (const std::string why = CannotMount("fusefat mkfs.fat"); !why.empty())
    STEMPIX_SKIP(why << " (fusefat, dosfstools)");
  fs::create_directory(Path("mnt"));
  const std::string image = Path("fat.img").string();
  if (!Mount("mkfs.fat -C '" + image + "' 2048 && fusefat -o rw+ '" + image +
             "' '" + Path("mnt").string() + "'"))
    STEMPIX_SKIP("fusefat could not mount here");
  // fusefat itself loses what a renamed folder holds (mv shows it too), so
  // the folder here is empty.
  ExpectStampsWithoutReplacing("mnt", false);
}

}  // namespace
