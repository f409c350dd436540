// What the program tests share: a fresh temporary directory for each test,
// files in it, and the stamps a run may give.
#ifndef STEMPIX_PROGRAM_TEST_H_
#define STEMPIX_PROGRAM_TEST_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_process.h"

#ifdef _WIN32
inline constexpr bool kWindows = true;
inline const std::string kEnd = "\r\n";  // how messages end their lines
inline const std::string kQuote = "\"";  // how they quote a plain name
#else
inline constexpr bool kWindows = false;
inline const std::string kEnd = "\n";
inline const std::string kQuote = "'";
#endif

// The current second as the program reads it. std::time() is not used: on
// Linux it reads the kernel's coarse clock, which can still show the previous
// second for a few milliseconds after the program has read the new one.
inline std::time_t Now() {
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

// The stamps of every second from |from| to |to|, as the local clock of this
// process shows them.
inline std::set<std::string> StampsBetween(std::time_t from, std::time_t to,
                                           bool with_time) {
  std::set<std::string> stamps;
  for (std::time_t t = from; t <= to; ++t) {
    char text[32];
    std::strftime(text, sizeof text, with_time ? "-%Y%m%d-%H%M%S" : "-%Y%m%d",
                  std::localtime(&t));
    stamps.insert(text);
  }
  return stamps;
}

// A test that cannot run here is skipped; where the caller asked that every
// test run (./mk test sets STEMPIX_NO_SKIPS), it fails and says why, so that
// a suite that did not run never passes as green.
inline bool SkipsAreFailures() {
  const char* value = std::getenv("STEMPIX_NO_SKIPS");
  return value != nullptr && *value != '\0';
}
#define STEMPIX_SKIP(why)                                          \
  do {                                                             \
    if (SkipsAreFailures()) GTEST_FAIL() << "cannot run: " << why; \
    GTEST_SKIP() << why;                                           \
  } while (false)

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(std::random_device{}());
    do {
      dir_ = std::filesystem::temp_directory_path() /
             ("stempix-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(dir_));
    started_ = Now();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Empties the directory, for one more round of a test.
  void Empty() const {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
  }

  // Names in the tests are UTF-8, as the program's are under the UTF-8 code
  // page.
  std::filesystem::path Path(const std::string& name) const {
    if (!kWindows) return dir_ / name;
    return dir_ /
           std::filesystem::path(std::u8string(name.begin(), name.end()));
  }
  static std::string Utf8(const std::filesystem::path& path) {
    if (!kWindows) return path.string();
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }
  RunOptions Here() const {
    RunOptions options;
    options.directory = dir_.string();
    return options;
  }

  void Write(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories(Path(name).parent_path());
    std::ofstream(Path(name), std::ios::binary) << content;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Every entry under the directory, or under its subdirectory |under|, named
  // from there, with the content of each file.
  std::map<std::string, std::string> Tree(const std::string& under = "") const {
    const std::filesystem::path root = under.empty() ? dir_ : Path(under);
    std::map<std::string, std::string> tree;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(root)) {
      const std::string name = Utf8(entry.path().lexically_relative(root));
      tree[name] = entry.is_regular_file()
                       ? Read(Utf8(entry.path().lexically_relative(dir_)))
                       : "<dir>";
    }
    return tree;
  }

  // The entry named |stem|, the stamp of a second from |from| to |to|, and
  // |extension|; "" when there is none. Without |from| and |to|, any second
  // of the test so far.
  std::string FindStamped(const std::string& stem, const std::string& extension,
                          bool with_time = false, std::time_t from = 0,
                          std::time_t to = 0) const {
    if (from == 0) from = started_;
    if (to == 0) to = Now();
    for (const std::string& stamp : StampsBetween(from, to, with_time))
      if (std::filesystem::exists(
              std::filesystem::symlink_status(Path(stem + stamp + extension))))
        return stem + stamp + extension;
    return "";
  }

  ProcessResult Run(const std::vector<std::string>& arguments,
                    StdoutMode mode = StdoutMode::kCapture) const {
    RunOptions options = Here();
    options.stdout_mode = mode;
    return RunProgram(arguments, options);
  }

  void ExpectRenamed(const std::vector<std::string>& arguments,
                     const std::string& name, const std::string& stem,
                     const std::string& extension, bool with_time,
                     const std::string& err = "") {
    SCOPED_TRACE(testing::PrintToString(arguments));
    ExpectRenamedBy([&] { return Run(arguments); }, name, stem, extension,
                    with_time, err);
  }

  // Creates the file |name|, calls |run| and expects the file renamed to
  // |stem| + stamp + |extension| with the stamp of a moment during the run,
  // and |err| on standard error.
  template <typename RunFunction>
  void ExpectRenamedBy(const RunFunction& run, const std::string& name,
                       const std::string& stem, const std::string& extension,
                       bool with_time, const std::string& err = "") {
    Write(name, "content of " + name);
    const std::time_t before = Now();
    const ProcessResult result = run();
    const std::time_t after = Now();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, err);

    const std::string found =
        FindStamped(stem, extension, with_time, before, after);
    ASSERT_NE(found, "") << "no file named " << stem << "<stamp>" << extension;
    EXPECT_EQ(Read(found), "content of " + name);
    EXPECT_FALSE(std::filesystem::exists(Path(name)));
    std::filesystem::remove(Path(found));
  }

  std::filesystem::path dir_;
  std::time_t started_ = 0;
};

#endif  // STEMPIX_PROGRAM_TEST_H_
