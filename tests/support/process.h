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

// How a test breaks a child's standard output: a full device, or a pipe whose reading end is closed (with
// SIGPIPE ignored, as a shell or a supervisor may leave it, so that the write fails with EPIPE).
enum class BrokenOutput { devFull, closedPipe };
// Runs `program` as runProgram does, with its standard output broken as `how` says; `out` stays empty.
ProcessResult runProgramWithBrokenOutput(const std::string& program, const std::vector<std::string>& args,
                                         BrokenOutput how);

// The path of a program built by this project.
std::string programPath(const std::string& program);

}  // namespace testing_support
