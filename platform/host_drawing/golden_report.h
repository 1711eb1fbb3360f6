#pragma once

// What a goldens run found, for CI (JUnit XML) and for people (one HTML page with the pictures inside).

#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/json.h"

namespace platform::host_drawing {

// One picture of a case (a case with a transition has one per frame). Bytes are kept for failures only.
struct GoldenPictureResult {
  std::string file;  // the golden's file name
  bool passed = true;
  std::string line;  // what differs, for a failure
  Data golden, actual, diff;
};

struct GoldenCaseResult {
  std::string name;
  Json parameters;
  std::string status;  // "match", "mismatch", "missing", "recorded"
  double seconds = 0;
  std::vector<GoldenPictureResult> pictures;
  bool failed() const { return status == "mismatch" || status == "missing"; }
};

// A JUnit XML document: one testsuite "goldens", a testcase per case, a <failure> per failed case.
std::string junitXml(const std::vector<GoldenCaseResult>& results, const std::vector<std::string>& notes);

// A self-contained HTML page: golden, actual and diff side by side for each failure (the pictures as data
// URLs), a toggle between golden and actual, a filter for failures, captions with every parameter.
std::string htmlReport(const std::vector<GoldenCaseResult>& results, const std::vector<std::string>& notes);

}  // namespace platform::host_drawing
