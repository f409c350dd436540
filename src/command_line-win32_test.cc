// The command-line reader against Windows' own readings of the same lines,
// shell32's CommandLineToArgvW and the C run-time's argv: the fuzzer's
// corpus (fuzz/command_line), each file one raw command line.

#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "raw_command_line.h"
#include "test_paths.h"
#include "test_process.h"

namespace {

std::optional<std::wstring> Utf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                          static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                      static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The arguments after the program's name as the C run-time reads |line|.
std::vector<std::wstring> CRuntimeArguments(const std::wstring& line) {
  RunOptions options;
  options.directory = ".";
  options.program = BuildHostPath(kBuiltArgvEcho);
  const ProcessResult result = RunProgramRaw(line, options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::wstring> arguments;
  for (std::size_t start = 0; start < result.out.size();) {
    const std::size_t end = result.out.find('\0', start);
    arguments.push_back(Wide(result.out.substr(start, end - start)));
    start = end + 1;
  }
  return arguments;
}

// True where the reader's rules and Windows' are the same: separators are
// only blanks and tabs, and no backslash or second quote stands before a
// quote, where other programs read an escaped or a doubled quote.
bool SameRulesApply(std::wstring_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] < L' ' && line[i] != L'\t') return false;
    if (line[i] == L'"' && i > 0 &&
        (line[i - 1] == L'\\' || line[i - 1] == L'"'))
      return false;
  }
  return true;
}

// Calls |compare| with each line of the corpus that follows the common
// rules, and with the arguments that the reader finds in it; returns how
// many there were.
template <typename Compare>
std::size_t ForEachCommonLine(Compare compare) {
  std::size_t compared = 0;
  for (const auto& file : std::filesystem::directory_iterator(kFuzzCorpus)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::optional<std::wstring> line =
        Utf16(std::string(std::istreambuf_iterator<char>(in), {}));
    // The line must hold a program name, as every real one does.
    if (!line || line->empty() || !SameRulesApply(*line)) continue;
    SCOPED_TRACE(file.path().filename().string());
    std::vector<std::wstring> ours;
    const std::wstring_view view = *line;
    for (const auto& argument :
         SplitArguments(view.substr(ArgumentsStart(view))))
      ours.push_back(argument.text);
    compare(*line, ours);
    ++compared;
  }
  return compared;
}

// The corpus holds lines of every kind; most follow the common rules.
constexpr std::size_t kSomeLines = 10;

TEST(CommandLineWindowsTest, ArgumentsAsShell32ReadsThem) {
  EXPECT_GT(ForEachCommonLine([](const std::wstring& line,
                                 const std::vector<std::wstring>& ours) {
              int count = 0;
              wchar_t** const theirs = CommandLineToArgvW(line.c_str(), &count);
              ASSERT_NE(theirs, nullptr);
              const std::vector<std::wstring> expected(theirs + 1,
                                                       theirs + count);
              LocalFree(theirs);
              EXPECT_EQ(ours, expected);
            }),
            kSomeLines);
}

// One process for each line: by far the longest of the program tests.
TEST(CommandLineWindowsTest, ArgumentsAsTheCRuntimeReadsThem) {
  EXPECT_GT(ForEachCommonLine([](const std::wstring& line,
                                 const std::vector<std::wstring>& ours) {
              EXPECT_EQ(ours, CRuntimeArguments(line));
            }),
            kSomeLines);
}

}  // namespace
