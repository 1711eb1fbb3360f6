#include "platform/foundation/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace platform {
namespace {

// The CPUs of the affinity mask, in a set large enough for the machine's CPU count.
std::optional<unsigned> affinityCpuCount() {
  for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus), [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) return std::nullopt;
    CPU_ZERO_S(size, set.get());
    if (sched_getaffinity(0, size, set.get()) == 0)
      return static_cast<unsigned>(CPU_COUNT_S(size, set.get()));
    if (errno != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

// "QUOTA PERIOD" in microseconds, or "max PERIOD": the CPUs it allows, rounded up.
std::optional<unsigned> quotaCpus(const std::filesystem::path& cpuMax) {
  std::ifstream in(cpuMax);
  std::string quota;
  double period = 0;
  if (!(in >> quota >> period) || quota == "max" || period <= 0) return std::nullopt;
  char* end = nullptr;
  const double microseconds = std::strtod(quota.c_str(), &end);
  if (end == quota.c_str() || *end != '\0' || microseconds <= 0) return std::nullopt;
  return std::max(1u, static_cast<unsigned>(std::ceil(microseconds / period)));
}

// The process's cgroup v2 path, from the "0::" line of /proc/self/cgroup.
std::optional<std::string> ownCgroup() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  }
  return std::nullopt;
}

// The smallest of `read`'s answers for the cgroups from `root` down to `cgroup`: each limits its children.
template <typename Value, typename Read>
std::optional<Value> smallestOnTheWay(const std::filesystem::path& root, const std::string& cgroup,
                                      Read read) {
  std::optional<Value> limit;
  std::filesystem::path folder = root;
  auto consider = [&](const std::filesystem::path& at) {
    if (std::optional<Value> value = read(at)) limit = limit ? std::min(*limit, *value) : *value;
  };
  consider(folder);
  for (const auto& part : std::filesystem::path(cgroup).relative_path()) {
    if (part.empty() || part == "." || part == "..") continue;
    folder /= part;
    consider(folder);
  }
  return limit;
}

// memory.max: a number of bytes, or "max".
std::optional<std::uint64_t> memoryMax(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text == "max") return std::nullopt;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<unsigned> cgroupCpuLimit(const std::filesystem::path& root, const std::string& cgroup) {
  return smallestOnTheWay<unsigned>(
      root, cgroup, [](const std::filesystem::path& at) { return quotaCpus(at / "cpu.max"); });
}

std::optional<std::uint64_t> cgroupMemoryLimit(const std::filesystem::path& root, const std::string& cgroup) {
  return smallestOnTheWay<std::uint64_t>(
      root, cgroup, [](const std::filesystem::path& at) { return memoryMax(at / "memory.max"); });
}

std::optional<std::uint64_t> usableMemoryBytes() {
  auto cgroup = ownCgroup();
  if (!cgroup) return std::nullopt;
  return cgroupMemoryLimit("/sys/fs/cgroup", *cgroup);
}

unsigned usableCpuCount() {
  unsigned cpus = affinityCpuCount().value_or(std::thread::hardware_concurrency());
  if (auto cgroup = ownCgroup()) {
    if (auto limit = cgroupCpuLimit("/sys/fs/cgroup", *cgroup)) cpus = std::min(cpus, *limit);
  }
  return std::max(1u, cpus);
}

}  // namespace platform
