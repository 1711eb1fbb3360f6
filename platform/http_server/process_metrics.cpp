#include "platform/http_server/process_metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/http_server/histogram.h"

namespace platform::http_server {
namespace {

// The fields of /proc/self/stat after the command's name (which may hold spaces): field 3 on.
std::vector<std::string> statFields() {
  std::ifstream in("/proc/self/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// The boot time, in seconds since 1970 (the "btime" line of /proc/stat).
std::optional<double> bootTime() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("btime ", 0) == 0) return std::stod(line.substr(6));
  }
  return std::nullopt;
}

void addMetric(std::string& out, const std::string& name, const char* type, const char* help, double value) {
  out += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  out += name + " " + metricNumber(value) + "\n";
}

}  // namespace

std::string processMetricsText() {
  std::string out;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const std::vector<std::string> fields = statFields();
  // utime, stime and starttime are fields 14, 15 and 22 of the whole line: 11, 12 and 19 here (from 0).
  if (fields.size() > 19 && ticks > 0) {
    addMetric(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent, in seconds.",
              (std::stod(fields[11]) + std::stod(fields[12])) / ticks);
    // The start does not move: /proc/stat is read for it at the first scrape only.
    static const std::optional<double> started = [&]() -> std::optional<double> {
      const auto boot = bootTime();
      return boot ? std::optional(*boot + std::stod(fields[19]) / ticks) : std::nullopt;
    }();
    if (started) {
      addMetric(out, "process_start_time_seconds", "gauge",
                "Start time of the process since 1970, in seconds.", *started);
    }
  }
  double sizePages = 0, residentPages = 0;
  if (std::ifstream statm("/proc/self/statm"); statm >> sizePages >> residentPages) {
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    addMetric(out, "process_resident_memory_bytes", "gauge", "Resident memory size, in bytes.",
              residentPages * page);
    addMetric(out, "process_virtual_memory_bytes", "gauge", "Virtual memory size, in bytes.",
              sizePages * page);
  }
  std::error_code error;
  double open = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error))
    ++open;
  // The iterator's own descriptor was open while it counted.
  if (!error) addMetric(out, "process_open_fds", "gauge", "Open file descriptors.", open - 1);
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    addMetric(out, "process_max_fds", "gauge", "The limit of open file descriptors.",
              static_cast<double>(limit.rlim_cur));
  }
  return out;
}

}  // namespace platform::http_server
