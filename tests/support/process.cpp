#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace testing_support {

std::string programPath(const std::string& program) {
  return (std::filesystem::path(COMPANION_BINARY_DIR) / program).string();
}

namespace {

// Runs the program; its standard output goes to `stdoutFd` when one is given, else to a file read back.
ProcessResult spawn(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, const std::string& input, int stdoutFd) {
  TempDir dir;
  const auto outPath = dir / "out", errPath = dir / "err", inPath = dir / "in";
  std::ofstream(inPath) << input;

  const std::string path = programPath(program);
  std::vector<std::string> argvStrings{path};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  envStrings.insert(envStrings.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ProcessResult result;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::stringstream out, err;
  out << std::ifstream(outPath).rdbuf();
  err << std::ifstream(errPath).rdbuf();
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& input) {
  return spawn(program, args, environment, input, -1);
}

ProcessResult runProgramWithBrokenOutput(const std::string& program, const std::vector<std::string>& args,
                                         BrokenOutput how) {
  if (how == BrokenOutput::devFull) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ProcessResult result = spawn(program, args, {}, {}, full);
    ::close(full);
    return result;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  ::close(ends[0]);
  // An ignored signal stays ignored across exec: the child's write fails with EPIPE instead of killing it.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  ProcessResult result = spawn(program, args, {}, {}, ends[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(ends[1]);
  return result;
}

}  // namespace testing_support
