#pragma once

#include <string>

namespace platform::http_server {

// The process's own figures in the names every Prometheus client library writes (process_cpu_seconds_total,
// process_resident_memory_bytes, process_open_fds, process_max_fds, process_start_time_seconds), read from
// /proc at each call. A figure /proc does not give is left out.
std::string processMetricsText();

}  // namespace platform::http_server
