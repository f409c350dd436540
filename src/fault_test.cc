// Runs stempix under strace, which makes chosen system calls fail or wait,
// to show what the program does when the file system fails or another
// program acts in the middle of a rename.

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "program_test.h"

namespace fs = std::filesystem;

namespace {

// Runs of the program under strace, which makes system calls fail or wait.
// The old programs ran rename, link and unlink by path; the fault lists name
// those calls too, so that each test shows a fault of theirs.
class FaultTest : public ProgramTest {
 protected:
  void SetUp() override {
    static const bool can_trace =
        std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    if (!can_trace)
      GTEST_SKIP() << "strace cannot trace here: not installed, or ptrace "
                      "is not allowed";
    ProgramTest::SetUp();
    log_ = dir_.string() + ".strace";
  }
  void TearDown() override {
    fs::remove(log_);
    ProgramTest::TearDown();
  }

  // A run in which each of |faults| holds for the system call it names;
  // with |watched| names, only for calls that name one of them (the count
  // of "when=" then counts only those). TZ is a rule, so the run reads no
  // zone file. The calls go to a log that AwaitCall reads.
  RunOptions Traced(const std::vector<std::string>& faults,
                    const std::vector<std::string>& watched = {}) const {
    RunOptions options = Here();
    options.tz = "UTC0";
    // LeakSanitizer cannot work under ptrace: the sanitizer build runs
    // without it here.
    options.wrapper = {"strace",      "-qq", "-o",
                       log_.string(), "-E",  "ASAN_OPTIONS=detect_leaks=0"};
    for (const std::string& name : watched) {
      options.wrapper.push_back("-P");
      options.wrapper.push_back(name);
    }
    for (const std::string& fault : faults) {
      options.wrapper.push_back("-e");
      options.wrapper.push_back("inject=" + fault);
    }
    return options;
  }

  // The names that |stem| and |extension| get with today's stamp, of this
  // second and of the next ten: a run started now takes one of them.
  std::vector<std::string> Dated(const std::string& stem,
                                 const std::string& extension) const {
    std::vector<std::string> names;
    for (const std::string& stamp : StampsBetween(Now(), Now() + 10, false))
      names.push_back(stem + stamp + extension);
    return names;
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

  // Waits until the run has entered a system call whose line in the log
  // starts with one of |calls|, such as "renameat(".
  void AwaitCall(const std::vector<std::string>& calls) const {
    for (int i = 0; i < 10000; ++i) {
      std::ifstream log(log_);
      for (std::string line; std::getline(log, line);)
        for (const std::string& call : calls)
          if (line.starts_with(call)) return;
      usleep(1000);
    }
    ADD_FAILURE() << "the program never called " << calls.front();
  }

  fs::path log_;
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
  // The program pauses for a second before the rename, with the new name
  // reserved; meanwhile an editor saves the file as editors do, by renaming
  // a new file over it.
  Write("notes.txt", "old");
  const ProcessResult result =
      RunProgramWhile({"notes.txt"},
                      Traced({kNoFlag, "renameat:delay_enter=1000000",
                              "rename:delay_enter=1000000"}),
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
  // Another process renames its own file onto the new name just after the
  // program has reserved it, or its own folder just before the program
  // renames a folder there.
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "file");
    Empty();
    Write(directory ? "mine.d/f" : "mine.d", "mine");
    Write(directory ? "theirs/f" : "theirs", "theirs");
    const std::vector<std::string> dated = Dated("mine", ".d");
    const ProcessResult result = RunProgramWhile(
        {"mine.d"},
        Traced({kNoFlag, "openat:delay_exit=500000", "mkdir:delay_exit=500000",
                "renameat:delay_enter=500000", "rename:delay_enter=500000"},
               dated),
        [&] {
          if (directory)
            AwaitCall({"renameat(", "rename(", "mkdir("});
          else
            AwaitEntries(3);
          fs::rename(Path("theirs"), Path(dated.front()));
        });
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
        << result.err;
    const std::string inside = directory ? "/f" : "";
    EXPECT_EQ(Read("mine.d" + inside), "mine");
    EXPECT_EQ(Read(dated.front() + inside), "theirs");
    EXPECT_EQ(Tree().size(), directory ? 4u : 2u);
  }
}

TEST_F(FaultTest, ADoubleFaultSaysWhatIsLeft) {
  // The rename fails, and so does taking the placeholder back.
  Write("a.txt", "mine");
  const ProcessResult result =
      RunProgram({"a.txt"}, Traced({kNoFlag, "renameat:error=EIO",
                                    "rename:error=EIO", "unlink:error=EIO"}));
  EXPECT_EQ(result.exit_code, 2);
  const std::string dated = FindStamped("a", ".txt");
  EXPECT_EQ(result.err, "stempix: 'a.txt' kann nicht in '" + dated +
                            "' umbenannt werden: Ein-/Ausgabefehler; 'a.txt' "
                            "ist unveraendert, aber der leere Platzhalter '" +
                            dated +
                            "' liess sich nicht entfernen: "
                            "Ein-/Ausgabefehler\n");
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
      {{"renameat2:error=ENOSYS", "renameat:error=ENOSYS:when=1"},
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

TEST_F(FaultTest, OneDirectoryForTheWholeFallback) {
  // The folder is reached through a link that another program points
  // elsewhere while the rename waits: the run stays in the folder it began
  // in, and the other folder's file of the new name stays as it was.
  Write("d1/f.txt", "one");
  Write("d2/f.txt", "two");
  const std::vector<std::string> dated = Dated("f", ".txt");
  Write("d2/" + dated.front(), "precious");
  fs::create_directory_symlink("d1", Path("cur"));
  const ProcessResult result =
      RunProgramWhile({"cur/f.txt"},
                      Traced({kNoFlag, "renameat:delay_enter=800000",
                              "rename:delay_enter=800000"}),
                      [&] {
                        AwaitCall({"renameat(", "rename("});
                        fs::create_directory_symlink("d2", Path("next"));
                        fs::rename(Path("next"), Path("cur"));
                      });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"cur", "<dir>"},
                        {"d1", "<dir>"},
                        {"d1/" + dated.front(), "one"},
                        {"d2", "<dir>"},
                        {"d2/f.txt", "two"},
                        {"d2/" + dated.front(), "precious"}}));
}

TEST_F(FaultTest, TakingThePlaceholderBackNeverRemovesAnotherFile) {
  // The rename fails; while the program takes its placeholder back, another
  // program renames its file onto the new name.
  Write("a.txt", "mine");
  Write("theirs", "precious");
  const std::vector<std::string> dated = Dated("a", ".txt");
  const ProcessResult result = RunProgramWhile(
      {"a.txt"},
      Traced({kNoFlag, "renameat:error=EIO:when=1", "rename:error=EIO",
              "unlinkat:delay_enter=500000", "unlink:delay_enter=500000"}),
      [&] {
        AwaitCall({"unlinkat(", "unlink("});
        fs::rename(Path("theirs"), Path(dated.front()));
      });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": Ein-/Ausgabefehler\n")) << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"a.txt", "mine"}, {dated.front(), "precious"}}));

  // Another program's file over the placeholder before the rename, which
  // then fails: the file is put back under the new name, not removed.
  Empty();
  Write("a.txt", "mine");
  Write("theirs", "precious");
  const ProcessResult put_back = RunProgramWhile(
      {"a.txt"}, Traced({kNoFlag, "renameat:delay_enter=500000:when=1"}), [&] {
        AwaitCall({"renameat("});
        fs::rename(Path("theirs"), Path(dated.front()));
        fs::remove(Path("a.txt"));
      });
  EXPECT_EQ(put_back.exit_code, 2);
  EXPECT_TRUE(
      put_back.err.ends_with(": Datei oder Verzeichnis nicht gefunden\n"))
      << put_back.err;
  EXPECT_EQ(Tree(),
            (std::map<std::string, std::string>{{dated.front(), "precious"}}));
}

TEST_F(FaultTest, AFailedCheckIsReportedAsItselfAndLeavesNothing) {
  Write("a.txt", "mine");
  const ProcessResult result = RunProgram(
      {"a.txt"},
      Traced({kNoFlag, "newfstatat:error=EIO:when=1"}, Dated("a", ".txt")));
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(" umbenannt werden: Ein-/Ausgabefehler\n"))
      << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
}

TEST_F(FaultTest, AStopSignalTakesThePlaceholderBack) {
  // A hung rename that the user interrupts: Ctrl-C, kill or a closed
  // terminal. The run ends by that signal, and only the old name is left.
  Write("a.txt", "mine");
  for (const std::string signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    const std::string fault = ":error=EINTR:signal=" + signal;
    const ProcessResult result = RunProgram(
        {"a.txt"},
        Traced({kNoFlag, "renameat" + fault + ":when=1", "rename" + fault}));
    EXPECT_EQ(result.exit_code, -1);  // ended by a signal
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
  }
}

TEST_F(FaultTest, DataWrittenIntoThePlaceholderIsNeverReplaced) {
  // A program that opens the new name without O_EXCL writes into the
  // placeholder before the rename. Only root may: the placeholder has no
  // permissions for anyone.
  Write("a.txt", "mine");
  const std::vector<std::string> dated = Dated("a", ".txt");
  bool written = false;
  const ProcessResult result = RunProgramWhile(
      {"a.txt"},
      Traced({kNoFlag, "newfstatat:delay_exit=500000:when=1"}, dated), [&] {
        AwaitEntries(2);
        std::ofstream out(Path(dated.front()), std::ios::binary);
        written = static_cast<bool>(out << "important" << std::flush);
      });
  EXPECT_EQ(written, geteuid() == 0);
  if (written) {
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                          {"a.txt", "mine"}, {dated.front(), "important"}}));
  } else {
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Tree(),
              (std::map<std::string, std::string>{{dated.front(), "mine"}}));
  }
}

TEST_F(FaultTest, ASecondRunRefusesThePlaceholderOfTheFirst) {
  // A watcher that stamps every new file sees the first run's placeholder
  // appear under the new name, and starts a second run on it.
  Write("f.txt", "mine");
  const std::vector<std::string> dated = Dated("f", ".txt");
  ProcessResult second;
  const ProcessResult first = RunProgramWhile(
      {"f.txt"},
      Traced({kNoFlag, "renameat:delay_enter=1000000",
              "rename:delay_enter=1000000"}),
      [&] {
        AwaitEntries(2);
        RunOptions plain = Here();
        plain.wrapper = {"strace", "-qq",
                         "-o",     "/dev/null",
                         "-E",     "ASAN_OPTIONS=detect_leaks=0",
                         "-e",     std::string("inject=") + kNoFlag};
        second = RunProgram({dated.front()}, plain);
      });
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(second.exit_code, 2);
  EXPECT_TRUE(second.err.ends_with(
      ": der Name ist der Platzhalter eines anderen Laufs von stempix\n"))
      << second.err;
  EXPECT_EQ(Tree(),
            (std::map<std::string, std::string>{{dated.front(), "mine"}}));
}

TEST_F(FaultTest, AnOutputThatTakesNothingWithoutAnErrorEndsTheRun) {
  // write returns 0, as a FUSE file in direct_io mode may. timeout ends a
  // run that would loop for ever.
  RunOptions options = Traced({"write:retval=0"});
  options.wrapper.insert(options.wrapper.begin() + 1, "-f");
  for (const std::string word : {"timeout", "-s", "KILL", "20"})
    options.wrapper.push_back(word);
  const std::time_t before = Now();
  const ProcessResult result = RunProgram({}, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_LE(Now() - before, 10);
}

TEST_F(FaultTest, AZoneFileThatCannotBeOpenedIsAClockFailure) {
  // No descriptor free for the zone file, as under "ulimit -n 3".
  if (!fs::exists("/etc/localtime"))
    GTEST_SKIP() << "this system has no /etc/localtime";
  Write("a.txt", "mine");
  RunOptions options =
      Traced({"openat:error=EMFILE", "open:error=EMFILE"}, {"/etc/localtime"});
  options.tz = "";
  options.wrapper.insert(options.wrapper.begin(), {"env", "-u", "TZ"});
  const ProcessResult result = RunProgram({"a.txt"}, options);
  EXPECT_EQ(result.exit_code, 1);
  // strace notes where the link /etc/localtime leads before that.
  EXPECT_TRUE(result.err.ends_with(
      "stempix: Datum und Uhrzeit lassen sich nicht lesen; nichts "
      "umbenannt\n"))
      << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
}

}  // namespace
