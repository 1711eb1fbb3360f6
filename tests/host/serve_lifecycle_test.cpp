// `widget-host serve` starting and stopping: its listen address, its connection cap under the descriptor
// limit, its workers per usable CPU and SIGTERM.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/host/serve_fixture.h"

namespace serve_testing {
namespace {

TEST(ServeLifecycleTest, SigtermStopsAcceptingAndExitsZero) {
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  EXPECT_EQ(httpGet(base + "/healthz").status, 200);
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0) << server.err();
  EXPECT_NE(server.err().find("{\"stopped\":true}"), std::string::npos);
  EXPECT_NE(httpGet(base + "/healthz").error, "");
}

// The connection cap is lowered to what the descriptor limit leaves once 256 are kept for everything else
// (half the limit when that is small); the soft limit is raised to the hard one first. The server started
// under each limit says the cap it took and serves.
TEST(ServeLifecycleTest, MaxConnectionsIsLoweredToTheDescriptorLimit) {
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  struct Case {
    rlim_t soft, hard;
    std::string wanted;
    int cap;
  };
  const Case cases[] = {
      {1024, 1024, "4096", 768},  // 1024 − 256
      {300, 300, "4096", 150},    // under 512: half of it
      {1024, 1024, "100", 100},   // fits as asked
      {300, 8192, "4096", 4096},  // the soft limit is raised to the hard one, where 4096 + 256 fit
  };
  for (const Case& c : cases) {
    if (c.hard > own.rlim_max) continue;  // a hard limit above the test's own cannot be set
    const std::string limits = "--nofile=" + std::to_string(c.soft) + ":" + std::to_string(c.hard);
    // util-linux's prlimit sets both limits and runs the program (an absolute path is taken as it is).
    BackgroundProcess server("/usr/bin/prlimit",
                             {limits, testing_support::programPath("widget-host"), "serve", "--listen",
                              "127.0.0.1:0", "--workers", "1", "--max-connections", c.wanted});
    const auto line = server.waitForLine("\"listening\"");
    ASSERT_TRUE(line) << limits << " " << server.err();
    const auto json = platform::parseJson(*line);
    ASSERT_TRUE(json) << *line;
    EXPECT_EQ((*json)["max_connections"], c.cap) << limits << " " << c.wanted;
    EXPECT_EQ(httpGet((*json)["listening"].get<std::string>() + "/healthz").status, 200) << limits;
  }
}

TEST(ServeLifecycleTest, BadListenAddressIsBadInput) {
  const auto result = runProgram("widget-host", {"serve", "--listen", "127.0.0.1"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("is not HOST:PORT or a socket path"), std::string::npos) << result.err;
}

// Started on one CPU (taskset -c 0, as a container's cpuset or a unit's CPUAffinity= would), the service
// starts one worker, not one per core of the machine.
TEST(ServeStartTest, StartsAWorkerPerCpuItMayUse) {
  if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "needs taskset (util-linux)";
  BackgroundProcess server("/usr/bin/taskset", {"-c", "0", testing_support::programPath("widget-host"),
                                                "serve", "--listen", "127.0.0.1:0"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const auto started = platform::parseJson(*line);
  ASSERT_TRUE(started) << *line;
  EXPECT_EQ(started->value("workers", 0), 1) << *line;
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0) << server.err();
}

}  // namespace
}  // namespace serve_testing
