#include "tests/support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

std::string programPath(const std::string& program) {
  return (std::filesystem::path(COMPANION_BINARY_DIR) / program).string();
}

int waitForChild(pid_t pid, const std::string& what, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return status;
    if (std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ADD_FAILURE() << what << " did not end within "
                << std::chrono::duration_cast<std::chrono::seconds>(limit).count() << " s; it was killed";
  return status;
}

ProgramLaunch::ProgramLaunch(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment) {
  strings_.push_back(programPath(program));
  strings_.insert(strings_.end(), args.begin(), args.end());
  const std::size_t argCount = strings_.size();
  for (char** e = environ; *e; ++e) strings_.emplace_back(*e);
  strings_.insert(strings_.end(), environment.begin(), environment.end());
  // Pointers are taken once every string is in place: the vector no longer moves them.
  for (std::size_t i = 0; i < strings_.size(); ++i)
    (i < argCount ? argv_ : envp_).push_back(strings_[i].data());
  argv_.push_back(nullptr);
  envp_.push_back(nullptr);
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args, RunOptions options)
    : program_(program), collectOut_(options.stdoutPath.empty() && options.stdoutFd < 0) {
  const auto outPath = dir_ / "out", errPath = dir_ / "err", inPath = dir_ / "in";
  std::ofstream(inPath) << options.input;

  ProgramLaunch launch(program, args, options.environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  if (options.stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
  } else {
    const std::string out = collectOut_ ? outPath.string() : options.stdoutPath;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  if (!options.keepSigpipeIgnored) sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (posix_spawn(&pid_, launch.path().c_str(), &actions, &attributes, launch.argv(), launch.envp()) != 0)
    pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

ProcessResult ProgramRun::wait(std::chrono::milliseconds limit) {
  ProcessResult result;
  if (pid_ > 0) {
    const int status = waitForChild(pid_, program_, limit);
    pid_ = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  std::stringstream out, err;
  if (collectOut_) out << std::ifstream(dir_ / "out").rdbuf();
  err << std::ifstream(dir_ / "err").rdbuf();
  result.out = out.str();
  result.err = err.str();
  return result;
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& input) {
  return ProgramRun(program, args, {.environment = environment, .input = input}).wait();
}

ProcessResult runProgramWithBrokenOutput(const std::string& program, const std::vector<std::string>& args,
                                         BrokenOutput how) {
  if (how == BrokenOutput::devFull) return ProgramRun(program, args, {.stdoutPath = "/dev/full"}).wait();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  ::close(ends[0]);
  // An ignored signal stays ignored across exec: the child's write fails with EPIPE instead of killing it.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  ProgramRun run(program, args, {.stdoutFd = ends[1], .keepSigpipeIgnored = true});
  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(ends[1]);
  return run.wait();
}

}  // namespace testing_support
