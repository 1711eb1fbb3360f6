#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The CPUs this process may use: those of its affinity mask (taskset, a container's cpuset), fewer when its
// cgroup's CPU quota (cgroup v2 cpu.max, systemd's CPUQuota=, `docker --cpus`) gives less time than that,
// at least 1. The default number of workers of every program that draws on several threads: a worker per
// core of the machine would give each of 15 workers a fifteenth of 2 CPUs, and cost each its fonts' memory.
unsigned usableCpuCount();

// The CPUs the quotas on the way from the cgroup root `root` down to `cgroup` ("/system.slice/x.service",
// as /proc/self/cgroup names it) allow, rounded up; none when no cpu.max on the way sets one ("max").
std::optional<unsigned> cgroupCpuLimit(const std::filesystem::path& root, const std::string& cgroup);

// The memory this process's cgroup and those above it allow (memory.max, systemd's MemoryMax=); none when
// nothing on the way sets a bound or there is no cgroup v2.
std::optional<std::uint64_t> usableMemoryBytes();
std::optional<std::uint64_t> cgroupMemoryLimit(const std::filesystem::path& root, const std::string& cgroup);

}  // namespace platform
