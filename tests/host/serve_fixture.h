#pragma once

// The render service's shared fixture: one `widget-host serve` on 127.0.0.1 and an ephemeral port, and a
// store, attributes and states in files for the command line to draw the same inputs from.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/json.h"
#include "tests/support/background_process.h"
#include "tests/support/http_client.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace serve_testing {

using testing_support::BackgroundProcess;
using testing_support::httpCall;
using testing_support::httpGet;
using testing_support::httpPostJson;
using testing_support::readFile;
using testing_support::runProgram;

// The store's values as a widget request carries them, and the same values in a store file for the CLI.
inline const std::string kStoredValues = R"({"current_streak": 12, "completed_streaks": [
  {"date": 733017600, "isStreakFreeze": false}, {"date": 733104000, "isStreakFreeze": true},
  {"date": 733190400, "isStreakFreeze": false}]})";
inline const std::string kAttributes =
    R"({"book_id":"b1","book_title":"The Quiet Art of Small Habits","did_hit_streak_today":true,"current_streak":12})";
inline const std::string kState = R"({"progress":0.6})";
inline const std::string kPreviousState = R"({"progress":0.2})";

// A Live Activity request's body: the attributes, the state and, when given, the state before it.
std::string activityBody(const std::string& previous = "");

// What a lock-screen layout shows for a cover at `address`: "data" for a read cover, else the logo's name.
std::string coverShown(const std::string& base, const std::string& address);

class ServeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static std::string url(const std::string& target) { return base_ + target; }
  static std::string path(const std::string& name) { return (*dir_ / name).string(); }

  static testing_support::TempDir* dir_;
  static BackgroundProcess* server_;
  static std::string base_;
};

}  // namespace serve_testing
