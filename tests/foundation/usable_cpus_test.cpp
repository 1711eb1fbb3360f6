#include "platform/foundation/usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// The affinity of the thread that asks: a thread pinned to one CPU (as `taskset -c 0` pins a process) may
// use one, whatever the machine has.
TEST(UsableCpusTest, FollowsTheAffinityMask) {
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &own)) allowed.push_back(cpu);
  }
  for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    if (allowed.size() < count) continue;
    unsigned seen = 0;
    std::thread([&] {
      cpu_set_t pinned;
      CPU_ZERO(&pinned);
      for (std::size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &pinned);
      if (sched_setaffinity(0, sizeof pinned, &pinned) == 0) seen = usableCpuCount();
    }).join();
    EXPECT_EQ(seen, count);
  }
}

// A cgroup tree as /sys/fs/cgroup holds it: each cpu.max on the way down limits, the smallest wins, rounded
// up.
TEST(UsableCpusTest, TheCgroupQuotaOnTheWayDownLimits) {
  testing_support::TempDir root;
  auto write = [&](const std::string& folder, const std::string& cpuMax) {
    std::filesystem::create_directories(root / folder);
    std::ofstream(root / folder / "cpu.max") << cpuMax;
  };
  write("system.slice", "max 100000\n");
  write("system.slice/a.service", "200000 100000\n");  // CPUQuota=200%
  write("system.slice/b.service", "150000 100000\n");  // 1.5 CPUs: 2 workers
  write("limited.slice", "100000 100000\n");
  write("limited.slice/c.service", "400000 100000\n");  // the parent's 1 CPU holds
  write("free.slice/d.service", "max 100000\n");
  const struct {
    const char* cgroup;
    std::optional<unsigned> cpus;
  } cases[] = {
      {"/system.slice/a.service", 2u},
      {"/system.slice/b.service", 2u},
      {"/limited.slice/c.service", 1u},
      {"/free.slice/d.service", std::nullopt},
      {"/", std::nullopt},
      {"/nowhere/e.service", std::nullopt},
  };
  for (const auto& one : cases) EXPECT_EQ(cgroupCpuLimit(root.path(), one.cgroup), one.cpus) << one.cgroup;
}

// memory.max as MemoryMax= writes it: bytes, or "max"; the smallest on the way down holds.
TEST(UsableCpusTest, TheCgroupMemoryBoundOnTheWayDownLimits) {
  testing_support::TempDir root;
  auto write = [&](const std::string& folder, const std::string& memoryMax) {
    std::filesystem::create_directories(root / folder);
    std::ofstream(root / folder / "memory.max") << memoryMax;
  };
  write("system.slice", "max\n");
  write("system.slice/a.service", "268435456\n");  // MemoryMax=256M
  write("small.slice", "104857600\n");
  write("small.slice/b.service", "268435456\n");  // the parent's 100 MiB holds
  EXPECT_EQ(cgroupMemoryLimit(root.path(), "/system.slice/a.service"), 268435456u);
  EXPECT_EQ(cgroupMemoryLimit(root.path(), "/small.slice/b.service"), 104857600u);
  EXPECT_EQ(cgroupMemoryLimit(root.path(), "/system.slice/c.service"), std::nullopt);
}

}  // namespace
}  // namespace platform
