// Runs the POSIX stempix on real files in a fresh temporary directory: what
// only POSIX systems have, such as symbolic links, permissions, time zones
// and FUSE file systems without the atomic no-replace rename.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "program_test.h"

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

TEST_F(ProgramTest, OnAFuseFileSystemThatRefusesTheAtomicFlag) {
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 ||
      std::system("command -v bindfs >/dev/null") != 0)
    GTEST_SKIP() << "mounting bindfs needs root, /dev/fuse and bindfs";
  const fs::path lower = Path("lower"), mounted = Path("mnt");
  fs::create_directory(lower);
  fs::create_directory(mounted);
  if (std::system(("bindfs '" + lower.string() + "' '" + mounted.string() + "'")
                      .c_str()) != 0)
    GTEST_SKIP() << "bindfs could not mount here";
  struct Unmount {
    fs::path at;
    ~Unmount() { std::system(("umount '" + at.string() + "'").c_str()); }
  } unmount{mounted};
  // The flag is refused, so the program must take its fallback.
  std::ofstream(mounted / "probe") << "x";
  ASSERT_NE(renameat2(AT_FDCWD, (mounted / "probe").c_str(), AT_FDCWD,
                      (mounted / "probe2").c_str(), RENAME_NOREPLACE),
            0);
  ASSERT_EQ(errno, EINVAL);
  fs::remove(mounted / "probe");

  std::ofstream(mounted / "a.txt") << "first";
  fs::create_directories(mounted / "d.x" / "sub");
  RunOptions options = Here();
  options.directory = mounted.string();
  EXPECT_EQ(RunProgram({"a.txt"}, options).exit_code, 0);
  EXPECT_EQ(RunProgram({"d.x"}, options).exit_code, 0);
  std::ofstream(mounted / "a.txt") << "second";
  const ProcessResult taken = RunProgram({"a.txt"}, options);
  EXPECT_EQ(taken.exit_code, 2);
  EXPECT_TRUE(taken.err.ends_with("der neue Name ist bereits vergeben\n"))
      << taken.err;

  const std::string a = FindStamped("lower/a", ".txt");
  const std::string d = FindStamped("lower/d", ".x");
  ASSERT_NE(a, "");
  ASSERT_NE(d, "");
  EXPECT_EQ(Tree("lower"), (std::map<std::string, std::string>{
                               {"a.txt", "second"},
                               {a.substr(6), "first"},
                               {d.substr(6), "<dir>"},
                               {d.substr(6) + "/sub", "<dir>"}}));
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

TEST_F(ProgramTest, OnAFatFileSystemFilesAndFoldersAreStamped) {
  // FAT through FUSE knows neither the atomic flag nor a rename onto an
  // existing folder, nor permissions.
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 ||
      std::system("command -v fusefat >/dev/null && "
                  "command -v mkfs.fat >/dev/null") != 0)
    GTEST_SKIP() << "mounting FAT needs root, /dev/fuse, fusefat and "
                    "mkfs.fat (dosfstools)";
  const fs::path image = dir_.string() + ".fat";
  const fs::path mounted = Path("mnt");
  fs::create_directory(mounted);
  if (std::system(("mkfs.fat -C '" + image.string() + "' 2048 >/dev/null && " +
                   "fusefat -o rw+ '" + image.string() + "' '" +
                   mounted.string() + "' >/dev/null 2>&1")
                      .c_str()) != 0)
    GTEST_SKIP() << "fusefat could not mount here";
  struct Unmount {
    fs::path at, image;
    ~Unmount() {
      std::system(("umount '" + at.string() + "'").c_str());
      fs::remove(image);
    }
  } unmount{mounted, image};

  fs::create_directory(mounted / "rep.d");
  std::ofstream(mounted / "a.txt") << "first";
  RunOptions options = Here();
  options.directory = mounted.string();
  for (const std::string name : {"rep.d", "a.txt"}) {
    const ProcessResult result = RunProgram({name}, options);
    EXPECT_EQ(result.exit_code, 0) << name << ": " << result.err;
  }
  std::ofstream(mounted / "a.txt") << "second";
  const ProcessResult taken = RunProgram({"a.txt"}, options);
  EXPECT_EQ(taken.exit_code, 2);
  EXPECT_TRUE(taken.err.ends_with("der neue Name ist bereits vergeben\n"))
      << taken.err;
  const std::string a = FindStamped("mnt/a", ".txt");
  const std::string rep = FindStamped("mnt/rep", ".d");
  ASSERT_NE(a, "");
  ASSERT_NE(rep, "");
  EXPECT_EQ(Tree("mnt"),
            (std::map<std::string, std::string>{{"a.txt", "second"},
                                                {a.substr(4), "first"},
                                                {rep.substr(4), "<dir>"}}));
}

}  // namespace
