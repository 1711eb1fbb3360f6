#include "platform/http_server/http_metrics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/http_server/process_metrics.h"

namespace platform::http_server {
namespace {

// The value of the metric line that starts with `series`; -1 when there is none.
double valueOf(const std::string& text, const std::string& series) {
  const std::size_t at = ("\n" + text).find("\n" + series + " ");
  return at == std::string::npos ? -1 : std::stod(text.substr(at + series.size()));
}

// Every reason has its sample before its first event: rate() over it reads 0, not nothing.
TEST(HttpMetricsTest, EveryKnownReasonHasAZeroSampleFromTheStart) {
  HttpMetrics metrics("t_");
  const std::string text = metrics.text();
  for (const char* reason : {"bad_framing", "uri_too_long", "headers_too_large", "too_large", "queue_full",
                             "deadline", "shutting_down", "answers_waiting"}) {
    EXPECT_EQ(valueOf(text, std::string("t_requests_rejected_total{reason=\"") + reason + "\"}"), 0)
        << reason;
  }
  for (const char* reason : {"no_request", "slow_request", "idle_timeout"})
    EXPECT_EQ(valueOf(text, std::string("t_connections_cut_total{reason=\"") + reason + "\"}"), 0) << reason;
  metrics.rejected("queue_full");
  EXPECT_EQ(valueOf(metrics.text(), "t_requests_rejected_total{reason=\"queue_full\"}"), 1);
}

// An answer from the cache takes about 0.1 ms: the buckets tell 70 µs from 0.3 ms.
TEST(HttpMetricsTest, DurationBucketsStartAt50Microseconds) {
  HttpMetrics metrics("t_");
  metrics.answered("/r", 200, 0.00007);
  metrics.answered("/r", 200, 0.0003);
  const std::string text = metrics.text();
  const struct {
    const char* le;
    double count;
  } buckets[] = {{"0.00005", 0}, {"0.0001", 1}, {"0.00025", 1}, {"0.0005", 2}, {"0.001", 2}, {"+Inf", 2}};
  for (const auto& bucket : buckets) {
    EXPECT_EQ(valueOf(text, std::string("t_request_duration_seconds_bucket{route=\"/r\",le=\"") + bucket.le +
                                "\"}"),
              bucket.count)
        << bucket.le << "\n"
        << text;
  }
}

TEST(ProcessMetricsTest, NamesThisProcesssMemoryDescriptorsAndStart) {
  const std::string text = processMetricsText();
  const double open = valueOf(text, "process_open_fds");
  std::size_t listed = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++listed;
  }
  EXPECT_EQ(open, static_cast<double>(listed - 1)) << text;  // less the listing's own descriptor
  EXPECT_GT(valueOf(text, "process_resident_memory_bytes"), 1 << 20) << text;
  EXPECT_GE(valueOf(text, "process_cpu_seconds_total"), 0) << text;
  const double started = valueOf(text, "process_start_time_seconds");
  const double now = static_cast<double>(std::time(nullptr));
  EXPECT_LE(started, now + 1) << text;
  EXPECT_GT(started, now - 3600) << text;  // this test's process began moments ago
  EXPECT_NE(text.find("# TYPE process_cpu_seconds_total counter\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace platform::http_server
