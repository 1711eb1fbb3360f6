#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/http_server/listen_address.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace platform::http_server {
namespace {

ListenAddress socketAt(const std::string& path) { return {ListenAddress::Kind::unixSocket, "", "", path}; }

// A socket bound at `path` by this process; listening or left behind as a run that ended leaves it.
int bindAt(const std::string& path, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  if (listening) {
    EXPECT_EQ(::listen(fd, 4), 0);
  }
  return fd;
}

TEST(ListenSocketTest, OnlyAStaleSocketOfOursIsReplaced) {
  testing_support::TempDir dir;
  // A regular file: kept, refused.
  const std::string file = (dir / "file.sock").string();
  std::ofstream(file) << "keep me";
  auto onFile = listenOn(socketAt(file), 4);
  ASSERT_FALSE(onFile);
  EXPECT_EQ(onFile.error(), "\"" + file + "\" exists and is not a socket");
  EXPECT_EQ(std::ifstream(file).get(), 'k');

  // A socket a running instance listens on: refused, and it still answers that instance's clients.
  const std::string live = (dir / "live.sock").string();
  const int running = bindAt(live, true);
  auto onLive = listenOn(socketAt(live), 4);
  ASSERT_FALSE(onLive);
  EXPECT_EQ(onLive.error(), "\"" + live + "\" is the socket of a service still running");
  struct stat before {};
  ASSERT_EQ(::stat(live.c_str(), &before), 0);
  EXPECT_TRUE(S_ISSOCK(before.st_mode));
  ::close(running);

  // The same socket once its service has ended (nothing listens): replaced.
  auto onStale = listenOn(socketAt(live), 4);
  ASSERT_TRUE(onStale) << onStale.error();
  // The new socket is the one at the path: a client reaches it.
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", live.c_str());
  EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = ::accept(onStale->fd, nullptr, nullptr);
  EXPECT_GE(accepted, 0);
  ::close(accepted);
  ::close(client);
  ::close(onStale->fd);
}

TEST(ListenSocketTest, AnotherUsersSocketIsNeverReplaced) {
  if (!testing_support::canActAsOtherUser()) GTEST_SKIP() << "needs to act as another user (root)";
  testing_support::TempDir dir;
  const auto shared = testing_support::sharedFolder(dir.path(), "shared");
  const std::string path = (shared / "theirs.sock").string();
  // Bound by the other user and left behind (stale): still theirs.
  ASSERT_TRUE(testing_support::asOtherUser([&] {
    const int fd = bindAt(path, false);
    ::close(fd);
    return true;
  }));
  auto taken = listenOn(socketAt(path), 4);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "\"" + path + "\" is a socket of another user (uid 65534)");
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, testing_support::kOtherUserId);
}

}  // namespace
}  // namespace platform::http_server
