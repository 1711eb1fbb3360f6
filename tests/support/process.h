#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testing_support {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  int signal = 0;   // the signal that ended the process, 0 when it exited
  std::string out;
  std::string err;
};

// How long a child a test starts may run: far past what any of them takes on a loaded machine, far short of
// a hang that stalls the whole suite.
inline constexpr std::chrono::seconds kChildTimeLimit{60};

// Waits for the child `pid` to end, for up to `limit`; past it the child is killed and the calling test
// fails with a message naming `what`. The wait status as waitpid gives it (a killed child's says so).
int waitForChild(pid_t pid, const std::string& what, std::chrono::milliseconds limit = kChildTimeLimit);

// The argument and environment vectors that start one of the project's programs (by its name in the build
// folder) with `args`, in the test's own environment plus `environment` ("NAME=value" entries); the
// pointers stay valid while this lives.
class ProgramLaunch {
 public:
  ProgramLaunch(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& environment);
  ProgramLaunch(const ProgramLaunch&) = delete;
  ProgramLaunch& operator=(const ProgramLaunch&) = delete;

  const std::string& path() const { return strings_.front(); }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> strings_;  // the arguments (the path first), then the environment
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// How a program is started beyond its arguments.
struct RunOptions {
  std::vector<std::string> environment = {};  // "NAME=value" entries added to the test's own environment
  std::string input = {};                     // standard input
  std::string stdoutPath = {};      // standard output goes to this file ("/dev/full") instead of `out`
  int stdoutFd = -1;                // or to this descriptor (a pipe's write end)
  bool keepSigpipeIgnored = false;  // an ignored SIGPIPE stays ignored in the child (writes fail with EPIPE)
};

// One of the project's programs (by its name in the build folder), started without a shell, with SIGINT,
// SIGTERM and SIGPIPE at their default actions and no signal blocked, as a shell starts a command.
class ProgramRun {
 public:
  ProgramRun(const std::string& program, const std::vector<std::string>& args, RunOptions options = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the program to end (killing it and failing the test past `limit`) and collects its output.
  ProcessResult wait(std::chrono::milliseconds limit = kChildTimeLimit);

 private:
  TempDir dir_;
  std::string program_;
  pid_t pid_ = -1;
  bool collectOut_ = true;
};

// Runs one of the project's programs with `args` and collects its output. `environment` entries
// ("NAME=value") are added to the test's own environment.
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
