#include "tests/support/other_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace testing_support {

bool canActAsOtherUser() { return ::geteuid() == 0; }

bool asOtherUser(const std::function<bool()>& action) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 &&
                         ::setresgid(kOtherUserId, kOtherUserId, kOtherUserId) == 0 &&
                         ::setresuid(kOtherUserId, kOtherUserId, kOtherUserId) == 0;
    ::_exit(dropped && action() ? 0 : 1);
  }
  const int status = waitForChild(child, "a child acting as another user");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::filesystem::path sharedFolder(const std::filesystem::path& parent, const std::string& name) {
  ::chmod(parent.c_str(), 0755);
  const std::filesystem::path folder = parent / name;
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0777);
  return folder;
}

}  // namespace testing_support
