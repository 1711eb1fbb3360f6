// `widget-host goldens verify --report` on a goldens folder someone else prepared (a pull request, another
// user): what the report may hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/foundation/json.h"
#include "tests/support/other_user.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Json;
using testing_support::runProgram;

const std::string kMedium = "DayStreakWidget-medium-iphone-6.1-en_US-Europe_Berlin-2026-12-16T090000Z";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// RFC 4648 base64, as the report's data URLs spell the pictures.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at + 3 <= bytes.size(); at += 3) {
    const unsigned word = static_cast<unsigned char>(bytes[at]) << 16 |
                          static_cast<unsigned char>(bytes[at + 1]) << 8 |
                          static_cast<unsigned char>(bytes[at + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[(word >> shift) & 63];
  }
  return out;  // whole groups only: enough to find the bytes inside a longer encoding that starts with them
}

class GoldensReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Json cases = {
        {"axes",
         {{"devices", {"iphone-6.1"}},
          {"locales", {"en_US"}},
          {"timeZones", {"Europe/Berlin"}},
          {"instants", {"2026-12-16T09:00:00Z"}}}},
        {"presentations",
         {{{"kind", "DayStreakWidget"}, {"family", "medium"}, {"store", {{"current_streak", 12}}}}}}};
    std::ofstream(dir_ / "cases.json") << cases.dump(2);
    ASSERT_EQ(goldens("record").status, 0);
    secret_ = "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7" +
              std::string(3000, 'k') + "\n-----END PRIVATE KEY-----\n";
    std::ofstream(dir_ / "secret.pem") << secret_;
  }

  testing_support::ProcessResult goldens(const std::string& mode) {
    return runProgram("widget-host",
                      {"goldens", mode, "--cases", (dir_ / "cases.json").string(), "--goldens",
                       (dir_ / "goldens").string(), "--report", (dir_ / "report").string()},
                      {"TZ=UTC", "LANG=C.UTF-8"});
  }

  // The report of a verify that fails on the medium widget with `line`, checked to hold none of the secret.
  void expectRefusedWithoutTheSecret(const std::string& line) {
    auto verified = goldens("verify");
    EXPECT_EQ(verified.status, 1) << verified.err;
    EXPECT_NE(verified.out.find("FAIL " + kMedium + ".png: " + line), std::string::npos) << verified.out;
    const std::string report = readFile(dir_ / "report" / "index.html");
    EXPECT_NE(report.find(kMedium), std::string::npos);
    EXPECT_EQ(report.find("PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(report.find(base64(secret_).substr(0, 64)), std::string::npos);
    EXPECT_EQ(report.find("kkkkkkkk"), std::string::npos);
  }

  testing_support::TempDir dir_;
  std::string secret_;
};

TEST_F(GoldensReportTest, AGoldenLinkedToASecretIsRefusedAndNamedAndNeverCopied) {
  const auto golden = dir_ / "goldens" / (kMedium + ".png");
  std::filesystem::remove(golden);
  std::filesystem::create_symlink(dir_ / "secret.pem", golden);
  expectRefusedWithoutTheSecret(golden.string() + " is a symbolic link, not read");
}

TEST_F(GoldensReportTest, AGoldenThatIsNoPictureIsNeverCopied) {
  const auto golden = dir_ / "goldens" / (kMedium + ".png");
  std::filesystem::remove(golden);
  std::filesystem::copy_file(dir_ / "secret.pem", golden);
  expectRefusedWithoutTheSecret("the golden is not a PNG this host decodes");
}

TEST_F(GoldensReportTest, AnotherUsersGoldenIsRefusedAndNamed) {
  if (!testing_support::canActAsOtherUser()) GTEST_SKIP() << "needs to act as another user (root)";
  const auto golden = dir_ / "goldens" / (kMedium + ".png");
  ASSERT_EQ(::chown(golden.c_str(), testing_support::kOtherUserId, testing_support::kOtherUserId), 0);
  auto verified = goldens("verify");
  EXPECT_EQ(verified.status, 1);
  EXPECT_NE(verified.out.find("FAIL " + kMedium + ".png: " + golden.string() +
                              " belongs to another user (uid 65534), not read"),
            std::string::npos)
      << verified.out;
}

}  // namespace
