#include "tests/support/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace testing_support {

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::vector<std::string>& environment) {
  ProgramLaunch launch(program, args, environment);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, launch.path().c_str(), &actions, nullptr, launch.argv(), launch.envp()) == 0)
    pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  errFd_ = pipeFds[0];
  reader_ = std::thread([this] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(errFd_, buffer, sizeof buffer);
      std::lock_guard lock(mutex_);
      if (n <= 0) {
        closed_ = true;
        changed_.notify_all();
        return;
      }
      err_.append(buffer, static_cast<std::size_t>(n));
      changed_.notify_all();
    }
  });
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
  if (errFd_ >= 0) close(errFd_);
}

std::optional<std::string> BackgroundProcess::waitForLine(const std::string& text,
                                                          std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<std::string> line;
  auto found = [&] {
    for (std::size_t start = 0; start < err_.size();) {
      const std::size_t end = err_.find('\n', start);
      if (end == std::string::npos) break;
      if (err_.substr(start, end - start).find(text) != std::string::npos) {
        line = err_.substr(start, end - start);
        return true;
      }
      start = end + 1;
    }
    return closed_;
  };
  changed_.wait_for(lock, timeout, found);
  return line;
}

std::string BackgroundProcess::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

void BackgroundProcess::signal(int number) {
  if (pid_ > 0 && !status_) kill(pid_, number);
}

int BackgroundProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  if (status_) return *status_;
  const auto until = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) return -1;
    usleep(10'000);
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return *status_;
}

}  // namespace testing_support
