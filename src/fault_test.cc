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
class FaultTest : public ProgramTest {
 protected:
  void SetUp() override {
    static const bool can_trace =
        std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    if (!can_trace)
      STEMPIX_SKIP(
          "strace cannot trace here: not installed, or ptrace "
          "is not allowed");
    ProgramTest::SetUp();
    log_ = dir_.string() + ".strace";
  }
  void TearDown() override {
    fs::remove(log_);
    ProgramTest::TearDown();
  }

  // Empties the directory and the log, for one more round of a test.
  void Empty() const {
    ProgramTest::Empty();
    fs::remove(log_);
  }

  // A run in which each of |faults| holds for the system call it names;
  // with |watched| names, only for calls that name one of them (the count
  // of "when=" then counts only those). TZ is a rule, so the run reads no
  // zone file. The calls go to |log|, unless given the one that AwaitCall
  // reads.
  RunOptions Traced(const std::vector<std::string>& faults,
                    const std::vector<std::string>& watched = {},
                    const std::string& log = "") const {
    RunOptions options = Here();
    options.tz = "UTC0";
    // LeakSanitizer cannot work under ptrace: the sanitizer build runs
    // without it here.
    options.wrapper = {"strace", "-qq",
                       "-o",     log.empty() ? log_.string() : log,
                       "-E",     "ASAN_OPTIONS=detect_leaks=0"};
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
  // (|log|, or the one that Traced writes by default) starts with one of
  // |calls|, such as "renameat(".
  void AwaitCall(const std::vector<std::string>& calls,
                 const fs::path& log_path = {}) const {
    for (int i = 0; i < 10000; ++i) {
      std::ifstream log(log_path.empty() ? log_ : log_path);
      for (std::string line; std::getline(log, line);)
        for (const std::string& call : calls)
          if (line.starts_with(call)) return;
      usleep(1000);
    }
    ADD_FAILURE() << "the program never called " << calls.front();
  }

  fs::path log_;
};

// The file system refuses the atomic no-replace rename, as NFS and some FUSE
// ones do: the program links the file under the new name, then takes the
// old name away.
constexpr const char* kNoFlag = "renameat2:error=EINVAL";
// Nor does it keep hard links, as FAT and some shares do: the program
// reserves the new name with a placeholder and renames onto it.
constexpr const char* kNoLinks = "linkat:error=EPERM";

// Both ways of the fallback, for the tests that hold for either.
const std::vector<std::vector<std::string>> kFallbacks = {{kNoFlag},
                                                          {kNoFlag, kNoLinks}};

// |faults| with the file system of the placeholder way.
std::vector<std::string> NoLinks(std::vector<std::string> faults) {
  faults.insert(faults.begin(), {kNoFlag, kNoLinks});
  return faults;
}

TEST_F(FaultTest, FallbackRenamesAndNeverReplaces) {
  for (const std::vector<std::string>& fallback : kFallbacks) {
    SCOPED_TRACE(fallback.back());
    Empty();
    Write("file.txt", "file");
    Write("dir.d/inside", "inside");
    EXPECT_EQ(RunProgram({"file.txt"}, Traced(fallback)).exit_code, 0);
    EXPECT_EQ(RunProgram({"dir.d"}, Traced(fallback)).exit_code, 0);
    const std::string file = FindStamped("file", ".txt");
    const std::string dir = FindStamped("dir", ".d");
    ASSERT_NE(file, "");
    ASSERT_NE(dir, "");
    EXPECT_EQ(Read(file), "file");
    EXPECT_EQ(Read(dir + "/inside"), "inside");
    EXPECT_EQ(Tree().size(), 3u);
    EXPECT_EQ(fs::hard_link_count(Path(file)), 1u);

    // Again, with both dated names taken: the new file and folder stay put.
    Write("file.txt", "new file");
    Write("dir.d/inside", "new inside");
    for (const std::string name : {"file.txt", "dir.d"}) {
      const ProcessResult result = RunProgram({name}, Traced(fallback));
      EXPECT_EQ(result.exit_code, 2);
      EXPECT_TRUE(
          result.err.ends_with(": der neue Name ist bereits vergeben\n"))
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
}

TEST_F(FaultTest, ADanglingLinkTakesTheNameAsAnyEntryDoes) {
  // A symbolic link under the new name that leads nowhere is an entry all
  // the same: neither the link nor the placeholder goes through it.
  for (const std::vector<std::string>& fallback : kFallbacks) {
    SCOPED_TRACE(fallback.back());
    Empty();
    Write("a.txt", "mine");
    const std::string dated = Dated("a", ".txt").front();
    fs::create_symlink("nowhere", Path(dated));
    const ProcessResult result = RunProgram({"a.txt"}, Traced(fallback));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
        << result.err;
    EXPECT_EQ(fs::read_symlink(Path(dated)), "nowhere");
    EXPECT_FALSE(fs::exists(Path("nowhere")));
    EXPECT_EQ(Read("a.txt"), "mine");
  }
}

TEST_F(FaultTest, TheLinkNeverReplacesWhatAnotherProgramCreates) {
  // Another program creates the new name just before the link: the link
  // is refused, and both files stay as they are.
  Write("a.txt", "mine");
  const std::vector<std::string> dated = Dated("a", ".txt");
  const ProcessResult result = RunProgramWhile(
      {"a.txt"}, Traced({kNoFlag, "linkat:delay_enter=500000"}), [&] {
        AwaitCall({"linkat("});
        Write(dated.front(), "theirs");
      });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": der neue Name ist bereits vergeben\n"))
      << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"a.txt", "mine"}, {dated.front(), "theirs"}}));
}

TEST_F(FaultTest, ALinkMadeDespiteItsRefusalIsNamedWhereTheOldNameWent) {
  // The server makes the link but answers EEXIST, as it answers a request
  // sent again, while another run dates the file and takes its old name:
  // the new name is the file's, and the message says so.
  Write("a.txt", "mine");
  const std::string dated = Dated("a", ".txt").front();
  const ProcessResult result = RunProgramWhile(
      {"a.txt"},
      Traced({kNoFlag, "linkat:error=EEXIST:delay_enter=500000:when=1"}), [&] {
        AwaitCall({"linkat("});
        fs::create_hard_link(Path("a.txt"), Path(dated));
        fs::rename(Path("a.txt"), Path("a-other.txt"));
      });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("traegt nun auch den Namen '" + dated + "'"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a-other.txt", "mine"},
                                                        {dated, "mine"}}));
}

TEST_F(FaultTest, AVersionSavedAfterTheLinkStaysUnderTheOldName) {
  // The file bears both names when an editor saves a new version over the
  // old one: the old name keeps the new version, the new name the file as
  // it was when the run began.
  Write("notes.txt", "old");
  const ProcessResult result = RunProgramWhile(
      {"notes.txt"}, Traced({kNoFlag, "renameat:delay_enter=800000:when=1"}),
      [&] {
        AwaitEntries(2);
        Write("notes.tmp", "saved");
        fs::rename(Path("notes.tmp"), Path("notes.txt"));
      });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string dated = FindStamped("notes", ".txt");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"notes.txt", "saved"},
                                                        {dated, "old"}}));
}

TEST_F(FaultTest, AVersionSavedDuringTheFallbackIsMovedNotLost) {
  // The program pauses for a second before the rename, with the new name
  // reserved; meanwhile an editor saves the file as editors do, by renaming
  // a new file over it.
  Write("notes.txt", "old");
  const ProcessResult result = RunProgramWhile(
      {"notes.txt"}, Traced(NoLinks({"renameat:delay_enter=1000000"})), [&] {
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
    const ProcessResult result =
        RunProgramWhile({"mine.d"},
                        Traced(NoLinks({"openat:delay_exit=500000",
                                        "renameat:delay_enter=500000"}),
                               dated),
                        [&] {
                          if (directory)
                            AwaitCall({"renameat("});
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
  // The rename fails, and so does taking the placeholder back: it stays
  // under the new name, and the message says so.
  Write("a.txt", "mine");
  const ProcessResult placeholder = RunProgram(
      {"a.txt"}, Traced(NoLinks({"renameat:error=EIO", "unlinkat:error=EIO"})));
  EXPECT_EQ(placeholder.exit_code, 2);
  const std::string dated = FindStamped("a", ".txt");
  EXPECT_EQ(placeholder.err,
            "stempix: 'a.txt' kann nicht in '" + dated +
                "' umbenannt werden: Ein-/Ausgabefehler; 'a.txt' "
                "ist unveraendert, aber der leere Platzhalter '" +
                dated + "' liess sich nicht entfernen: Ein-/Ausgabefehler\n");
  // The placeholder is made without permissions: a user other than root
  // can learn only its size.
  EXPECT_EQ(Read("a.txt"), "mine");
  EXPECT_EQ(fs::file_size(Path(dated)), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);

  // Linked under the new name, the old name can be taken away no more than
  // the new one: the file bears both, and the message says so.
  Empty();
  Write("a.txt", "mine");
  const ProcessResult linked =
      RunProgram({"a.txt"}, Traced({kNoFlag, "renameat:error=EIO"}));
  EXPECT_EQ(linked.exit_code, 2);
  EXPECT_EQ(linked.err, "stempix: 'a.txt' kann nicht in '" + dated +
                            "' umbenannt werden: Ein-/Ausgabefehler; die "
                            "Datei traegt nun auch den Namen '" +
                            dated + "': Ein-/Ausgabefehler\n");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"},
                                                        {dated, "mine"}}));

  // Only the old name cannot be taken away: the new one goes again.
  Empty();
  Write("a.txt", "mine");
  const ProcessResult undone =
      RunProgram({"a.txt"}, Traced({kNoFlag, "renameat:error=EACCES:when=1"}));
  EXPECT_EQ(undone.exit_code, 2);
  EXPECT_TRUE(undone.err.ends_with(" umbenannt werden: Zugriff verweigert\n"))
      << undone.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
}

TEST_F(FaultTest, ReasonsOfFailedRenames) {
  const struct {
    std::vector<std::string> faults;
    std::string reason;
  } cases[] = {
      // Within one directory, EXDEV is the file system's refusal: an
      // overlay gives it for a directory of its lower layer.
      {{"renameat2:error=EXDEV"},
       "das Dateisystem kann diesen Eintrag nicht umbenennen (etwa ein "
       "Verzeichnis aus der unteren Schicht eines Overlays)"},
      {{"renameat2:error=EIO"}, "Ein-/Ausgabefehler"},
      {{"renameat2:error=ELOOP"}, "zu viele Ebenen symbolischer Links"},
      {{"renameat2:error=EAGAIN"}, "voruebergehend nicht moeglich"},
      {NoLinks({"renameat:error=ENOSYS:when=1"}),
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
  for (const std::vector<std::string>& fallback : kFallbacks) {
    SCOPED_TRACE(fallback.back());
    Empty();
    Write("d1/f.txt", "one");
    Write("d2/f.txt", "two");
    const std::vector<std::string> dated = Dated("f", ".txt");
    Write("d2/" + dated.front(), "precious");
    fs::create_directory_symlink("d1", Path("cur"));
    std::vector<std::string> faults = fallback;
    faults.push_back("renameat:delay_enter=800000:when=1");
    const ProcessResult result =
        RunProgramWhile({"cur/f.txt"}, Traced(faults), [&] {
          AwaitCall({"renameat("});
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
}

TEST_F(FaultTest, TakingThePlaceholderBackNeverRemovesAnotherFile) {
  // The rename fails; while the program takes its placeholder back, another
  // program renames its file onto the new name.
  Write("a.txt", "mine");
  Write("theirs", "precious");
  const std::vector<std::string> dated = Dated("a", ".txt");
  const ProcessResult result =
      RunProgramWhile({"a.txt"},
                      Traced(NoLinks({"renameat:error=EIO:when=1",
                                      "unlinkat:delay_enter=500000"})),
                      [&] {
                        AwaitCall({"unlinkat("});
                        fs::rename(Path("theirs"), Path(dated.front()));
                      });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.ends_with(": Ein-/Ausgabefehler\n")) << result.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                        {"a.txt", "mine"}, {dated.front(), "precious"}}));

  // Another program's file over the placeholder before the rename, which
  // then fails: the new name leads to neither the file nor the placeholder.
  // It may be the file moved by a rename done all the same (a soft NFS
  // mount), or another program's: it stays, and the message names it.
  for (const std::string folder : {"", "sub/"}) {
    SCOPED_TRACE(folder);
    Empty();
    Write(folder + "a.txt", "mine");
    Write("theirs", "precious");
    const ProcessResult kept = RunProgramWhile(
        {folder + "a.txt"},
        Traced({kNoFlag, "linkat:error=EPERM:when=1",
                "renameat:delay_enter=500000:when=1"}),
        [&] {
          AwaitCall({"renameat("});
          fs::rename(Path("theirs"), Path(folder + dated.front()));
          fs::remove(Path(folder + "a.txt"));
        });
    EXPECT_EQ(kept.exit_code, 2);
    EXPECT_TRUE(kept.err.ends_with(": die Datei kann nun auch '" + folder +
                                   dated.front() + "' heissen\n"))
        << kept.err;
    std::map<std::string, std::string> want = {
        {folder + dated.front(), "precious"}};
    if (!folder.empty()) want["sub"] = "<dir>";
    EXPECT_EQ(Tree(), want);
  }
}

TEST_F(FaultTest, ChecksThatFailOrFindThePlaceholderGoneSaySo) {
  // The server cannot be asked about the placeholder: that error, and the
  // placeholder taken back.
  Write("a.txt", "mine");
  const std::vector<std::string> dated = Dated("a", ".txt");
  const ProcessResult failed =
      RunProgram({"a.txt"}, Traced(NoLinks({"statx:error=EIO:when=1"}), dated));
  EXPECT_EQ(failed.exit_code, 2);
  EXPECT_TRUE(failed.err.ends_with(" umbenannt werden: Ein-/Ausgabefehler\n"))
      << failed.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));

  // Another program removes the placeholder before the check: the name is
  // free, but the run does not take what it has lost hold of.
  const ProcessResult gone = RunProgramWhile(
      {"a.txt"}, Traced(NoLinks({"statx:delay_enter=500000:when=1"}), dated),
      [&] {
        AwaitEntries(2);
        fs::remove(Path(dated.front()));
      });
  EXPECT_EQ(gone.exit_code, 2);
  EXPECT_TRUE(gone.err.ends_with(
      " umbenannt werden: ein anderes Programm hat den reservierten neuen "
      "Namen entfernt\n"))
      << gone.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
}

TEST_F(FaultTest, ATerminationSignalBeforeTheRenameTakesThePlaceholderBack) {
  // A hung rename that the user interrupts: Ctrl-C, kill or a closed
  // terminal. The run ends by that signal, and only the old name is left.
  Write("a.txt", "mine");
  for (const std::string signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    const std::string fault = ":error=EINTR:signal=" + signal;
    const ProcessResult result = RunProgram(
        {"a.txt"}, Traced(NoLinks({"renameat" + fault + ":when=1"})));
    EXPECT_EQ(result.exit_code, -1);  // ended by a signal
    EXPECT_TRUE(result.err.ends_with(": durch ein Signal unterbrochen\n"))
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
  }
}

TEST_F(FaultTest, AnInterruptionWithoutASignalIsNoTermination) {
  // EINTR that no termination signal caused (a signal the program handles
  // otherwise, a file system that says so): the run fails as for any other
  // error of that call, takes back what it made, and blames no signal.
  const struct {
    std::vector<std::string> faults;
  } cases[] = {
      {{kNoFlag, "linkat:error=EINTR"}},
      {NoLinks({"renameat:error=EINTR:when=1"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults.back());
    Write("a.txt", "mine");
    const ProcessResult result = RunProgram({"a.txt"}, Traced(c.faults));
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_EQ(result.err.find("Signal"), std::string::npos) << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));
    Empty();
  }
}

TEST_F(FaultTest, ATerminationSignalAfterTheRenameComesTooLate) {
  // The signal arrives while the rename is done, or once the file is
  // linked under the new name: the run finishes and says it renamed.
  Write("a.txt", "mine");
  const struct {
    std::vector<std::string> faults;
  } cases[] = {
      {NoLinks({"renameat:signal=TERM:when=1"})},
      {{kNoFlag, "linkat:signal=TERM"}},
      {{kNoFlag, "renameat:error=EINTR:signal=INT:when=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults.back());
    Write("a.txt", "mine");
    const ProcessResult result = RunProgram({"a.txt"}, Traced(c.faults));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::string dated = FindStamped("a", ".txt");
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{dated, "mine"}}));
    Empty();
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
      {"a.txt"}, Traced(NoLinks({"statx:delay_enter=500000:when=1"}), dated),
      [&] {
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
  // appear under the new name, and starts a second run on it. The first is
  // held long enough for the second to start under strace and the
  // sanitizers on a loaded machine, where a second was seen to be too short.
  Write("f.txt", "mine");
  const std::vector<std::string> dated = Dated("f", ".txt");
  ProcessResult second;
  const ProcessResult first = RunProgramWhile(
      {"f.txt"}, Traced(NoLinks({"renameat:delay_enter=5000000"})), [&] {
        AwaitEntries(2);
        // Its own log: the first run's is still being written.
        second =
            RunProgram({dated.front()}, Traced({kNoFlag}, {}, "/dev/null"));
      });
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(second.exit_code, 2);
  EXPECT_TRUE(second.err.ends_with(
      ": der Name ist der Platzhalter eines anderen Laufs von stempix\n"))
      << second.err;
  EXPECT_EQ(Tree(),
            (std::map<std::string, std::string>{{dated.front(), "mine"}}));
}

TEST_F(FaultTest, AFolderWhoseFileSystemCannotBeLearntNeverGetsTheFlag) {
  // The kernel's SMB client takes RENAME_NOREPLACE but checks it only
  // against its cache: where the folder's file system cannot be learnt, the
  // run must not hand it the flag, and renames all the same.
  Write("a.txt", "mine");
  const ProcessResult result =
      RunProgram({"a.txt"}, Traced({"fstatfs:error=EIO", "statfs:error=EIO"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(
      Tree(),
      (std::map<std::string, std::string>{{FindStamped("a", ".txt"), "mine"}}));
  std::ifstream log(log_);
  for (std::string line; std::getline(log, line);)
    EXPECT_FALSE(line.starts_with("renameat2(")) << line;
}

TEST_F(FaultTest, AVersionPutBackWhoseHiddenNameStaysIsNamed) {
  // Another program saves a version under the old name after the link; it
  // goes back there, but its private name cannot be removed: the message
  // names it, and the run does not say that all went well.
  Write("notes.txt", "old");
  const ProcessResult result =
      RunProgramWhile({"notes.txt"},
                      Traced({kNoFlag, "renameat:delay_enter=800000:when=1",
                              "unlinkat:error=EIO"}),
                      [&] {
                        AwaitEntries(2);
                        Write("notes.tmp", "saved");
                        fs::rename(Path("notes.tmp"), Path("notes.txt"));
                      });
  EXPECT_EQ(result.exit_code, 2);
  const std::map<std::string, std::string> tree = Tree();
  ASSERT_EQ(tree.size(), 3u);
  const std::string private_name = tree.begin()->first;
  EXPECT_TRUE(private_name.starts_with(".stempix-")) << private_name;
  const std::string dated = FindStamped("notes", ".txt");
  EXPECT_EQ(tree, (std::map<std::string, std::string>{{private_name, "saved"},
                                                      {"notes.txt", "saved"},
                                                      {dated, "old"}}));
  EXPECT_TRUE(result.err.ends_with("versteckten Namen '" + private_name +
                                   "', der entfernt werden kann: "
                                   "Ein-/Ausgabefehler\n"))
      << result.err;
}

TEST_F(FaultTest, AFileThatAlreadyBearsADatedNameIsNotDatedAgain) {
  // A run ended by force after its link left the file under its old name
  // and a dated one; the next run, with the time or on another day, names
  // that and gives the file no second dated name.
  Write("f.txt", "MINE");
  fs::create_hard_link(Path("f.txt"), Path("f-20261216.txt"));
  for (const std::vector<std::string>& fallback : kFallbacks) {
    SCOPED_TRACE(fallback.back());
    const ProcessResult result =
        RunProgram({"f.txt", "/time"}, Traced(fallback));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("'f-20261216.txt'"), std::string::npos)
        << result.err;
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                          {"f.txt", "MINE"}, {"f-20261216.txt", "MINE"}}));
  }
}

TEST_F(FaultTest, OfTwoRunsAtOnceOnlyOneDatesTheFile) {
  // Two runs with the time, a second apart, both before either has taken
  // the old name away: the second links the file first, the first finds the
  // old name gone. The file keeps one dated name, and not both runs say
  // that all went well.
  Write("f.txt", "MINE");
  const fs::path other_log = dir_.string() + ".other.strace";
  ProcessResult second;
  const ProcessResult first = RunProgramWhile(
      {"f.txt", "/time"},
      Traced({kNoFlag, "linkat:delay_enter=3000000"}, {}, other_log), [&] {
        AwaitCall({"linkat("}, other_log);
        const std::time_t started = Now();
        while (Now() == started) usleep(10000);
        second = RunProgram(
            {"f.txt", "/time"},
            Traced({kNoFlag, "renameat:delay_enter=4000000:when=1"}));
      });
  fs::remove(other_log);
  EXPECT_FALSE(first.exit_code == 0 && second.exit_code == 0)
      << first.err << second.err;
  const std::map<std::string, std::string> tree = Tree();
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.begin()->first, FindStamped("f", ".txt", true));
  EXPECT_EQ(tree.begin()->second, "MINE");
}

// The link way's steps on the host's file system, counted as the program
// asks them: statx of the old name (1), of the new name after the link (2),
// of the private name after the move aside (3), of the new name in the
// check before the removal (4); then of what a failed call leaves.
TEST_F(FaultTest, AFailedQuestionAfterAFailedCallNeverHidesAName) {
  const std::string dated = Dated("a", ".txt").front();
  // The removal of the private name fails, and so does the question
  // whether it is gone: it is named, as it may still be there, and the run
  // says that it cannot tell.
  Write("a.txt", "mine");
  const ProcessResult kept = RunProgram(
      {"a.txt"},
      Traced({kNoFlag, "unlinkat:error=EIO:when=1", "statx:error=EIO:when=5"}));
  EXPECT_EQ(kept.exit_code, 2) << kept.err;
  std::map<std::string, std::string> tree = Tree();
  ASSERT_EQ(tree.size(), 2u);
  const std::string private_name = tree.begin()->first;
  EXPECT_TRUE(private_name.starts_with(".stempix-")) << private_name;
  EXPECT_NE(kept.err.find("nicht feststellen (Ein-/Ausgabefehler): die Datei "
                          "kann nun auch '" +
                          private_name + "' heissen"),
            std::string::npos)
      << kept.err;

  // The question whether the new name still leads to the file fails after
  // the move aside: the file goes back, and the new name is taken back.
  Empty();
  Write("a.txt", "mine");
  const ProcessResult unsure =
      RunProgram({"a.txt"}, Traced({kNoFlag, "statx:error=EIO:when=4"}));
  EXPECT_EQ(unsure.exit_code, 2);
  EXPECT_TRUE(unsure.err.ends_with(": Ein-/Ausgabefehler\n")) << unsure.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"}}));

  // The move aside fails, and the question whether the file still bears
  // the old name fails while the new name is taken back: the new name
  // stays, and the message names it.
  Empty();
  Write("a.txt", "mine");
  const ProcessResult stuck = RunProgram(
      {"a.txt"},
      Traced({kNoFlag, "renameat:error=EIO:when=1", "statx:error=EIO:when=6"}));
  EXPECT_EQ(stuck.exit_code, 2);
  EXPECT_TRUE(stuck.err.ends_with("die Datei traegt nun auch den Namen '" +
                                  dated + "': Ein-/Ausgabefehler\n"))
      << stuck.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"a.txt", "mine"},
                                                        {dated, "mine"}}));
}

// A call that the server does although the client sees an error, as on a
// soft NFS mount: the run is held in the call, which then fails, while the
// test makes the same rename itself.
TEST_F(FaultTest, AMoveAsideDoneDespiteItsErrorIsNotTakenForUndone) {
  const std::string dated = Dated("a", ".txt").front();
  // Moves what the held renameat names, as the server would.
  const auto server_does_it = [&] {
    AwaitCall({"renameat("});
    std::ifstream log(log_);
    for (std::string line; std::getline(log, line);) {
      if (!line.starts_with("renameat(")) continue;
      std::vector<std::string> names;
      for (std::size_t at = line.find('"'); at != std::string::npos;) {
        const std::size_t end = line.find('"', at + 1);
        names.push_back(line.substr(at + 1, end - at - 1));
        at = line.find('"', end + 1);
      }
      ASSERT_EQ(names.size(), 2u) << line;
      fs::rename(Path(names[0]), Path(names[1]));
      return;
    }
  };
  // Answered ENOENT, as a request sent again is: the server is asked, and
  // the run goes on.
  Write("a.txt", "mine");
  const ProcessResult resent = RunProgramWhile(
      {"a.txt"},
      Traced({kNoFlag, "renameat:error=ENOENT:delay_enter=500000:when=1"}),
      server_does_it);
  EXPECT_EQ(resent.exit_code, 0) << resent.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{dated, "mine"}}));

  // Answered EIO, and the question whether it was done fails too: the
  // run says that it cannot tell, and names both names the file bears.
  Empty();
  Write("a.txt", "mine");
  const ProcessResult unknown = RunProgramWhile(
      {"a.txt"},
      Traced({kNoFlag, "renameat:error=EIO:delay_enter=500000:when=1",
              "statx:error=EIO:when=3"}),
      server_does_it);
  EXPECT_EQ(unknown.exit_code, 2);
  const std::map<std::string, std::string> tree = Tree();
  ASSERT_EQ(tree.size(), 2u);
  for (const auto& [name, content] : tree) {
    EXPECT_EQ(content, "mine");
    EXPECT_NE(unknown.err.find("'" + name + "'"), std::string::npos)
        << unknown.err;
  }
  EXPECT_NE(unknown.err.find("liess sich nicht feststellen"), std::string::npos)
      << unknown.err;
}

// The calls that change the folder, as the model of the rename
// (model/rename.pml) has each way make them: the table both read.
struct ModelStep {
  std::string way, call, first, second;
};
const ModelStep kModelSteps[] = {
#define STEP(way, call, first, second) {#way, #call, #first, #second},
#include "../model/steps.h"
#undef STEP
};

TEST_F(FaultTest, EachWayChangesTheFolderInTheModelsSteps) {
  // What strace logs of a call that changes the folder and succeeds, as
  // the table spells it: the call, and the names as roles.
  const auto calls_in_log = [&](const std::string& dated) {
    std::vector<std::string> calls;
    std::map<std::string, std::string> roles = {
        {"a.txt", "OLD"}, {"a.d", "OLD"}, {dated, "NEW"}};
    std::ifstream log(log_);
    for (std::string line; std::getline(log, line);) {
      const std::size_t open = line.find('(');
      const std::size_t close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      const std::size_t result = line.find_first_not_of(' ', close + 1);
      if (result == std::string::npos || line.compare(result, 2, "= ") != 0 ||
          line.compare(result, 3, "= -") == 0)
        continue;
      const std::string name = line.substr(0, open);
      std::string call;
      if (name == "renameat2")
        call = "RENAME2";
      else if (name == "linkat")
        call = "LINK";
      else if (name == "renameat")
        call = "RENAME";
      else if (name == "unlinkat")
        call = "UNLINK";
      else if (name == "openat" && line.find("O_EXCL") != std::string::npos)
        call = "CREATE";
      else
        continue;
      std::vector<std::string> names;
      for (std::size_t at = line.find('"'); at != std::string::npos;) {
        const std::size_t end = line.find('"', at + 1);
        const std::string quoted = line.substr(at + 1, end - at - 1);
        if (!roles.contains(quoted))
          roles[quoted] = quoted.starts_with(".stempix-") ? "ASIDE" : quoted;
        names.push_back(roles[quoted]);
        at = line.find('"', end + 1);
      }
      names.resize(2, "NONE");
      calls.push_back(call + " " + names[0] + " " + names[1]);
    }
    return calls;
  };
  const struct {
    const char* way;
    const char* name;
    std::vector<std::string> faults;
  } ways[] = {
      {"LOCAL", "a.txt", {}},
      {"LINK", "a.txt", {kNoFlag}},
      {"PLACEHOLDER", "a.txt", {kNoFlag, kNoLinks}},
      {"DIRECTORY", "a.d", {kNoFlag}},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    Empty();
    const std::string name = way.name;
    if (name == "a.d")
      Write("a.d/inside", "mine");
    else
      Write(name, "mine");
    ASSERT_EQ(RunProgram({name}, Traced(way.faults)).exit_code, 0);
    const std::string dated =
        name == "a.d" ? FindStamped("a", ".d") : FindStamped("a", ".txt");
    std::vector<std::string> model;
    for (const ModelStep& step : kModelSteps)
      if (step.way == way.way)
        model.push_back(step.call + " " + step.first + " " + step.second);
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(calls_in_log(dated), model);
  }
}

TEST_F(FaultTest, ALinkToADirectoryNamedAsADirectoryIsNoDirectory) {
  // "dl/" where dl is a symbolic link to a folder: the rename refuses it,
  // and the reason is that, not a taken name.
  fs::create_directory(Path("d"));
  fs::create_directory_symlink("d", Path("dl"));
  const ProcessResult result = RunProgram({"dl/"}, Traced({kNoFlag}));
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            "stempix: 'dl/' ist kein Verzeichnis; nichts umbenannt\n");
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"d", "<dir>"},
                                                        {"dl", "<dir>"}}));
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
    STEMPIX_SKIP("this system has no /etc/localtime");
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
