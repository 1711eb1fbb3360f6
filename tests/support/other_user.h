#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace testing_support {

// The second identity of tests that show what another local user can and cannot do: nobody/nogroup.
inline constexpr uid_t kOtherUserId = 65534;

// Whether this process may act as another user (it runs as root, as the suite does in CI).
bool canActAsOtherUser();

// Runs `action` in a forked child whose real, effective and saved ids are kOtherUserId, with no supplementary
// groups (as `setpriv --reuid=65534 --regid=65534 --clear-groups` would); whether it returned true.
bool asOtherUser(const std::function<bool()>& action);

// A folder under `parent` that every user may write (mode 0777, not sticky), as a careless shared folder is;
// `parent` itself is opened for everyone to pass through.
std::filesystem::path sharedFolder(const std::filesystem::path& parent, const std::string& name);

}  // namespace testing_support
