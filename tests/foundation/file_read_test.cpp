/*
 * Reads entries of a temporary directory through readWholeFile and checks either the bytes or the
 * kind of error, depending on the byte cap and on what the path names.
 */
#include "platform/foundation/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Kind = FileReadError::Kind;

TEST(ReadWholeFile, RegularFilesUpToTheCapAndNothingElse) {
  testing_support::TempDir dir;
  std::ofstream(dir / "ten") << "0123456789";
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // must be refused at once, not waited on
  struct Case {
    const char* name;
    std::uint64_t cap;
    std::optional<Kind> failure;  // none: the file's bytes
  };
  // The cap is inclusive: ten bytes pass under a cap of 10 and fail as tooLarge under 9, rather
  // than coming back cut short.
  const Case cases[] = {
      {"ten", 10, std::nullopt},
      {"ten", 100, std::nullopt},
      {"ten", 9, Kind::tooLarge},
      {"missing", 100, Kind::notFound},
      {"folder", 100, Kind::notRegularFile},
      {"pipe", 100, Kind::notRegularFile},
  };
  for (const auto& c : cases) {
    auto read = readWholeFile(dir / c.name, c.cap);
    if (!c.failure) {
      ASSERT_TRUE(read) << c.name << ": " << read.error().description;
      EXPECT_EQ(stringView(*read), "0123456789");
      continue;
    }
    ASSERT_FALSE(read) << c.name << " under a cap of " << c.cap;
    EXPECT_EQ(read.error().kind, *c.failure) << c.name;
    // The description has to carry the full path, so that a logged error tells which file failed.
    EXPECT_NE(read.error().description.find((dir / c.name).string()), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace platform
