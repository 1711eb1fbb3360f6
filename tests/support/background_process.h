#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// One of the project's programs running beside the test (a server, say), its stderr collected as it comes.
// Killed at destruction if it still runs.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The first stderr line that contains `text`, waiting for it up to `timeout`; none when the process ends or
  // the time passes first.
  std::optional<std::string> waitForLine(const std::string& text,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Everything written to stderr so far.
  std::string err() const;
  void signal(int number);
  // Waits for the end; the exit status, or -1 when it did not exit normally or not within `timeout`.
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  int pid_ = -1;
  int errFd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string err_;
  bool closed_ = false;
  std::optional<int> status_;
};

}  // namespace testing_support
