#include "test_process.h"

ProcessResult RunProgram(const std::vector<std::string>& arguments,
                         const RunOptions& options) {
  return Finish(Start(arguments, options));
}

ProcessResult RunProgramWhile(const std::vector<std::string>& arguments,
                              const RunOptions& options,
                              const std::function<void()>& meanwhile) {
  const std::shared_ptr<Child> child = Start(arguments, options);
  meanwhile();
  return Finish(child);
}

std::vector<ProcessResult> RunConcurrently(
    const std::vector<std::vector<std::string>>& runs,
    const RunOptions& options) {
  std::vector<std::shared_ptr<Child>> children;
  for (const auto& arguments : runs)
    children.push_back(Start(arguments, options));
  std::vector<ProcessResult> results;
  for (const auto& child : children) results.push_back(Finish(child));
  return results;
}
