#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs one of the project's programs (by its name in the build folder) with `args`, without a shell, and
// collects its output. `environment` entries ("NAME=value") are added to the test's own environment.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {}, const std::string& input = {});

// The path of a program built by this project.
std::string programPath(const std::string& program);

}  // namespace testing_support
