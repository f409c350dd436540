// Runs stempix under strace, which makes chosen system calls fail or wait,
// to show what the program does when the file system fails or another
// program acts in the middle of a rename.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "program_test.h"

namespace fs = std::filesystem;

namespace {

// Runs of the program under strace, which makes system calls fail or wait.
class FaultTest : public ProgramTest {
 protected:
  void SetUp() override {
    static const bool can_trace =
        std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    if (!can_trace)
      GTEST_SKIP() << "strace cannot trace here: not installed, or ptrace "
                      "is not allowed";
    ProgramTest::SetUp();
  }

  // A run in which each of |faults| holds for the system call it names. TZ
  // comes from the environment, so the program opens no time zone file and
  // each openat is its own.
  RunOptions Traced(const std::vector<std::string>& faults) const {
    RunOptions options = Here();
    options.tz = "UTC0";
    // LeakSanitizer cannot work under ptrace: the sanitizer build runs
    // without it here.
    options.wrapper = {"strace",    "-qq", "-o",
                       "/dev/null", "-E",  "ASAN_OPTIONS=detect_leaks=0"};
    for (const std::string& fault : faults) {
      options.wrapper.push_back("-e");
      options.wrapper.push_back("inject=" + fault);
    }
    return options;
  }

  // Waits until the directory holds |count| entries.
  void AwaitEntries(std::size_t count) const {
    for (int i = 0; i < 10000; ++i) {
      if (static_cast<std::size_t>(std::distance(
              fs::directory_iterator(dir_), fs::directory_iterator())) >= count)
        return;
      usleep(1000);
    }
    ADD_FAILURE() << "the program never reserved the new name";
  }
};

// The file system refuses the atomic no-replace rename, as FUSE ones do.
constexpr const char* kNoFlag = "renameat2:error=EINVAL";

TEST_F(FaultTest, FallbackRenamesAndNeverReplaces) {
  Write("file.txt", "file");
  Write("dir.d/inside", "inside");
  EXPECT_EQ(RunProgram({"file.txt"}, Traced({kNoFlag})).exit_code, 0);
  EXPECT_EQ(RunProgram({"dir.d"}, Traced({kNoFlag})).exit_code, 0);
  const std::string file = FindStamped("file", ".txt");
  const std::string dir = FindStamped("dir", ".d");
  ASSERT_NE(file, "");
  ASSERT_NE(dir, "");
  EXPECT_EQ(Read(file), "file");
  EXPECT_EQ(Read(dir + "/inside"), "inside");
  EXPECT_EQ(Tree().size(), 3u);

  // Again, with both dated names taken: the new file and folder stay put.
  Write("file.txt", "new file");
  Write("dir.d/inside", "new inside");
  for (const std::string name : {"file.txt", "dir.d"}) {
    const ProcessResult result = RunProgram({name}, Traced({kNoFlag}));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
        << result.err;
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {file, "file"},
                        {dir, "<dir>"},
                        {dir + "/inside", "inside"},
                        {"file.txt", "new file"},
                        {"dir.d", "<dir>"},
                        {"dir.d/inside", "new inside"}}));
}

TEST_F(FaultTest, AVersionSavedDuringTheFallbackIsMovedNotLost) {
  // The program pauses for a second once the new name is reserved (or a link
  // made); meanwhile an editor saves the file as editors do, by renaming a
  // new file over it.
  Write("notes.txt", "old");
  const ProcessResult result =
      RunProgramWhile({"notes.txt"},
                      Traced({kNoFlag, "rename:delay_enter=1000000",
                              "link:delay_exit=1000000"}),
                      [&] {
                        AwaitEntries(2);
                        Write("notes.tmp", "saved");
                        fs::rename(Path("notes.tmp"), Path("notes.txt"));
                      });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string dated = FindStamped("notes", ".txt");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{dated, "saved"}}));
}

TEST_F(FaultTest, WhatAppearsUnderTheNewNameDuringTheFallbackStays) {
  // Another process renames its own file or folder onto the new name just
  // after the program has reserved it.
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "file");
    Empty();
    Write(directory ? "mine.d/f" : "mine.d", "mine");
    Write(directory ? "theirs/f" : "theirs", "theirs");
    const ProcessResult result = RunProgramWhile(
        {"mine.d"},
        Traced(
            {kNoFlag, "openat:delay_exit=500000", "mkdir:delay_exit=500000"}),
        [&] {
          AwaitEntries(3);
          fs::rename(Path("theirs"), Path(FindStamped("mine", ".d")));
        });
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
        << result.err;
    const std::string dated = FindStamped("mine", ".d");
    const std::string inside = directory ? "/f" : "";
    EXPECT_EQ(Read("mine.d" + inside), "mine");
    EXPECT_EQ(Read(dated + inside), "theirs");
    EXPECT_EQ(Tree().size(), directory ? 4u : 2u);
  }
}

TEST_F(FaultTest, ADoubleFaultSaysWhatIsLeft) {
  Write("a.txt", "mine");
  const ProcessResult result = RunProgram(
      {"a.txt"}, Traced({kNoFlag, "rename:error=EIO", "unlink:error=EBUSY"}));
  EXPECT_EQ(result.exit_code, 2);
  const std::string dated = FindStamped("a", ".txt");
  EXPECT_EQ(result.err, "stempix: 'a.txt' kann nicht in '" + dated +
                            "' umbenannt werden: Ein-/Ausgabefehler; 'a.txt' "
                            "ist unveraendert, aber der leere Platzhalter '" +
                            dated +
                            "' liess sich nicht entfernen: wird gerade "
                            "benutzt\n");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"},
                                                        {dated, ""}}));
}

TEST_F(FaultTest, ReasonsOfFailedRenames) {
  const struct {
    std::vector<std::string> faults;
    std::string reason;
  } cases[] = {
      {{"renameat2:error=EXDEV"},
       "alter und neuer Name liegen auf verschiedenen Dateisystemen"},
      {{"renameat2:error=EIO"}, "Ein-/Ausgabefehler"},
      {{"renameat2:error=ELOOP"}, "zu viele Ebenen symbolischer Links"},
      {{"renameat2:error=EAGAIN"}, "voruebergehend nicht moeglich"},
      {{"renameat2:error=ENOSYS", "rename:error=ENOSYS"},
       "vom Dateisystem nicht unterstuetzt"},
      {{"renameat2:error=EREMOTEIO"}, "Systemfehler 121 (EREMOTEIO)"},
      // An output's reason never explains a rename.
      {{"renameat2:error=EPIPE"}, "Systemfehler 32 (EPIPE)"},
  };
  Write("a.txt", "mine");
  for (const auto& c : cases) {
    const ProcessResult result = RunProgram({"a.txt"}, Traced(c.faults));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(" umbenannt werden: " + c.reason + "\n"))
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
  }
}

}  // namespace
