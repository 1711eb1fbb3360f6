#include "platform/foundation/user_defaults.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/foundation/debug_log.h"
#include "tests/support/process.h"
#include "tests/support/raw_store.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;

Data bytes(std::string_view text) { return platform::dataFromString(text); }

// GoogleTest builds a new fixture for each test, so each starts with its own folder and no store
// in it. Every call of writer() or reader() opens another handle on the same path.
class UserDefaultsTest : public ::testing::Test {
 protected:
  std::unique_ptr<UserDefaults> writer() {
    return UserDefaults::open("group.test", dir_ / "suite.sqlite3", UserDefaults::Access::readWrite).value();
  }
  // Leaves the access argument at its default, which is read-only: set and removeObject fail on
  // such a handle.
  std::unique_ptr<UserDefaults> reader() {
    return UserDefaults::open("group.test", dir_ / "suite.sqlite3").value();
  }
  TempDir dir_;
};

TEST_F(UserDefaultsTest, IntegerForKeyConvertsLikeThePlatform) {
  struct Case {
    DefaultsValue stored;
    std::int64_t expected;
  };
  // Fractions are cut toward zero, so -2.67 gives -2, and numbers out of range stop at the nearest
  // limit. A string counts up to its first character that is no longer part of the number, after
  // leading spaces and a sign: "  -42 days" gives -42. Data is not converted, even when its bytes
  // are a digit.
  const Case cases[] = {
      {std::int64_t{42}, 42},
      {std::int64_t{-3}, -3},
      {std::int64_t{INT64_MAX}, INT64_MAX},
      {true, 1},
      {false, 0},
      {2.67, 2},
      {-2.67, -2},
      {1e300, INT64_MAX},
      {std::string("123"), 123},
      {std::string("  -42 days"), -42},
      {std::string("+7"), 7},
      {std::string("days"), 0},
      {std::string("99999999999999999999"), INT64_MAX},
      {std::string("-99999999999999999999"), INT64_MIN},
      {bytes("5"), 0},
  };
  // Both handles stay open through the loop, so each round also checks that the reader sees the
  // value that has just replaced the last one.
  auto w = writer();
  auto r = reader();
  for (const Case& c : cases) {
    EXPECT_TRUE(w->set("current_streak", c.stored));
    EXPECT_EQ(r->integerForKey("current_streak"), c.expected) << testing::PrintToString(c.expected);
  }
  EXPECT_EQ(r->integerForKey("absent"), 0);
}

TEST_F(UserDefaultsTest, DataForKeyAnswersOnlyDataValues) {
  auto w = writer();
  EXPECT_TRUE(w->set("blob", bytes("[1,2]")));
  // Empty data is a stored value and must stay distinct from an absent key.
  EXPECT_TRUE(w->set("empty", Data{}));
  EXPECT_TRUE(w->set("text", std::string("[1,2]")));
  EXPECT_TRUE(w->set("number", std::int64_t{1}));
  auto r = reader();
  EXPECT_EQ(r->dataForKey("blob"), bytes("[1,2]"));
  EXPECT_EQ(r->dataForKey("empty"), Data{});
  EXPECT_EQ(r->dataForKey("text"), std::nullopt);
  EXPECT_EQ(r->dataForKey("number"), std::nullopt);
  EXPECT_EQ(r->dataForKey("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, ReaderOfAMissingFileSeesAnEmptySuiteAndLaterWritesWithoutReopening) {
  // Opened before the file exists and kept to the end: the same handle has to find the store once
  // a writer has created it.
  auto r = reader();
  EXPECT_EQ(r->integerForKey("current_streak"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "suite.sqlite3")) << "a reader must not create the store";
  EXPECT_TRUE(writer()->set("current_streak", std::int64_t{3}));
  EXPECT_EQ(r->integerForKey("current_streak"), 3);
  EXPECT_TRUE(writer()->set("current_streak", std::int64_t{4}));
  EXPECT_EQ(r->integerForKey("current_streak"), 4) << "reads must not be cached";
}

TEST_F(UserDefaultsTest, ReaderNeedsNoWriteAccessToTheContainer) {
  EXPECT_TRUE(writer()->set("current_streak", std::int64_t{3}));
  // The count taken here is compared after the read, so a side file left by the reader shows up
  // even where the folder's mode does not stop it, as for root.
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir_.path()), {});
  std::filesystem::permissions(dir_.path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(reader()->integerForKey("current_streak"), 3);
  // Write permission has to return before the fixture ends, or the temporary folder could not be
  // emptied.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), filesBefore);
}

// Runs `body` in a child process without root's rights (as "nobody" when the test runs as root): the child's
// exit status, or none when the child cannot drop them. Root may create files anywhere, so a test of what a
// reader does in a folder it cannot write must not run as root.
std::optional<int> exitStatusWithoutRoot(const std::function<int()>& body) {
  constexpr int kCannotDrop = 77;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        _exit(kCannotDrop);
    }
    _exit(body());
  }
  if (pid < 0) return std::nullopt;
  const int status = testing_support::waitForChild(pid, "a child without root's rights");
  if (!WIFEXITED(status)) return std::nullopt;
  if (WEXITSTATUS(status) == kCannotDrop) return std::nullopt;
  return WEXITSTATUS(status);
}

TEST_F(UserDefaultsTest, AWalStoreWhoseSideFilesWereRemovedIsReadFromAFolderTheReaderCannotWrite) {
  EXPECT_TRUE(writer()->set("current_streak", std::int64_t{3}));
  // Another writer, closing without keeping the WAL's side files, leaves only the main file behind.
  for (const char* side : {"suite.sqlite3-wal", "suite.sqlite3-shm"}) std::filesystem::remove(dir_ / side);
  namespace fs = std::filesystem;
  // The writer made the file its owner's alone; the reader here is another user, so it is opened to them.
  fs::permissions(dir_ / "suite.sqlite3", fs::perms::others_read | fs::perms::group_read,
                  fs::perm_options::add);
  // Everyone may list and enter the folder, but nobody may create files in it.
  fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // The reader is opened inside the child, after the rights are dropped, so opening and reading
  // both happen as the other user.
  const auto status =
      exitStatusWithoutRoot([&] { return reader()->integerForKey("current_streak") == 3 ? 0 : 1; });
  // Restored before the skip and the checks, so that the folder can be removed whichever way the
  // test ends.
  fs::permissions(dir_.path(), fs::perms::owner_all);
  if (!status) GTEST_SKIP() << "cannot run a child without root's rights (setuid to nobody failed)";
  EXPECT_EQ(*status, 0) << "the reader did not find the stored streak";
  EXPECT_FALSE(fs::exists(dir_ / "suite.sqlite3-shm")) << "a reader must not create side files";
}

// The access modes (O_RDONLY, O_RDWR, ...) of this process's descriptors open on `path`.
std::vector<int> accessModesOf(const std::filesystem::path& path) {
  std::vector<int> modes;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    if (std::filesystem::read_symlink(fd.path(), error) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    for (std::string field; info >> field;) {
      if (field != "flags:") continue;
      std::string octal;
      info >> octal;
      modes.push_back(std::stoi(octal, nullptr, 8) & O_ACCMODE);
    }
  }
  return modes;
}

// A process that writes no suite (the widget) holds the store and both side files open read-only while it
// reads: nothing it does can write them, whoever owns them (root may write any file it opens for writing).
TEST_F(UserDefaultsTest, AReadOnlyProcessHoldsTheStoreAndItsSideFilesReadOnly) {
  EXPECT_TRUE(writer()->set("current_streak", std::int64_t{3}));
  const std::string store = std::filesystem::canonical(dir_ / "suite.sqlite3").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    UserDefaults::setReadOnlyProcess();  // in the child only: the flag holds for the rest of a process
    const auto suite = reader();
    if (suite->integerForKey("current_streak") != 3) _exit(1);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const std::vector<int> modes = accessModesOf(store + suffix);
      if (modes.empty()) _exit(2);
      for (int mode : modes) {
        if (mode != O_RDONLY) _exit(3);
      }
    }
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  const int status = testing_support::waitForChild(pid, "a read-only reader");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: value not read, 2: a file not held open, 3: a file open for writing";
}

TEST_F(UserDefaultsTest, AFileThatIsNotAStoreGivesAbsentValuesQuietlyAndSaysWhyWhenAsked) {
  std::ofstream(dir_ / "suite.sqlite3") << "this is not a database, just some text that is long enough";
  for (const bool verbose : {false, true}) {
    setDebugLogEnabled(verbose);
    auto r = reader();
    testing::internal::CaptureStderr();
    EXPECT_EQ(r->integerForKey("current_streak"), 0);
    EXPECT_EQ(r->dataForKey("completed_streaks"), std::nullopt);
    EXPECT_TRUE(r->entries().entries.empty());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), verbose ? 1 : 0) << err;
    if (verbose) {
      EXPECT_THAT(err, testing::HasSubstr("suite.sqlite3"));
    }
    const auto readable = r->checkReadable();
    ASSERT_FALSE(readable);
    EXPECT_THAT(readable.error(), testing::HasSubstr("not a readable defaults store"));
  }
  setDebugLogEnabled(false);
  EXPECT_TRUE(UserDefaults::open("group.test", dir_ / "missing.sqlite3").value()->checkReadable());
}

TEST_F(UserDefaultsTest, RowsOfAnotherWriterWithoutTheConstraintsReadAsAbsent) {
  // Four of the five rows break one rule each: no key, no kind, an unknown kind, no value. Only
  // "streak" is complete, which gives one entry and four unreadable rows below.
  testing_support::writeUnconstrainedStore(dir_ / "suite.sqlite3", {
                                                                       {std::nullopt, "integer", "1"},
                                                                       {"null_kind", std::nullopt, "2"},
                                                                       {"odd_kind", "float", "3"},
                                                                       {"null_value", "string", std::nullopt},
                                                                       {"streak", "integer", "5"},
                                                                   });
  auto r = reader();
  EXPECT_EQ(r->integerForKey("null_kind"), 0);
  EXPECT_EQ(r->objectForKey("odd_kind"), std::nullopt);
  EXPECT_EQ(r->objectForKey("null_value"), std::nullopt);
  EXPECT_EQ(r->integerForKey("streak"), 5);
  const DefaultsListing listing = r->entries();
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0], (std::pair<std::string, DefaultsValue>{"streak", std::int64_t{5}}));
  EXPECT_EQ(listing.unreadableRows, 4u);
  EXPECT_EQ(r->allKeys(), std::vector<std::string>{"streak"});
}

TEST_F(UserDefaultsTest, AFifoUnderTheStoresNameIsNeitherWaitedOnNorWritten) {
  ASSERT_EQ(::mkfifo((dir_ / "suite.sqlite3").c_str(), 0600), 0);
  auto r = reader();
  EXPECT_EQ(r->integerForKey("current_streak"), 0);
  const auto readable = r->checkReadable();
  ASSERT_FALSE(readable);
  EXPECT_THAT(readable.error(), testing::HasSubstr("not a regular file"));
  const auto written = writer()->set("current_streak", std::int64_t{1});
  ASSERT_FALSE(written);
  EXPECT_THAT(written.error(), testing::HasSubstr("not a regular file"));
}

TEST_F(UserDefaultsTest, AReadersWritesFailAndChangeNothing) {
  ASSERT_TRUE(writer()->set("current_streak", std::int64_t{3}));
  auto r = reader();
  // Both calls run while the list is built, before the first check, so the value read at the end
  // has been through the attempted change and the attempted removal.
  for (const auto& written : {r->set("current_streak", std::int64_t{4}), r->removeObject("current_streak")}) {
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "the suite " + (dir_ / "suite.sqlite3").string() + " was opened read-only");
  }
  EXPECT_EQ(reader()->integerForKey("current_streak"), 3);
}

TEST_F(UserDefaultsTest, DataLongerThanTheCallersLimitIsNotRead) {
  auto w = writer();
  EXPECT_TRUE(w->set("blob", Data(1000, std::byte{'x'})));
  EXPECT_TRUE(w->set("text", std::string(10, 'x')));
  auto r = reader();
  // The limit is inclusive: 1000 bytes pass at 1000 and are absent at 999.
  EXPECT_EQ(r->dataForKey("blob", 1000), Data(1000, std::byte{'x'}));
  EXPECT_EQ(r->dataForKey("blob", 999), std::nullopt);
  EXPECT_EQ(r->dataForKey("blob", 0), std::nullopt);
  // The text is well within the limit and is still absent, because its kind is not data.
  EXPECT_EQ(r->dataForKey("text", 1000), std::nullopt);
}

TEST(UserDefaultsSuiteName, InvalidNamesOpenNothing) {
  // Among these are the empty name, a parent folder, a name with path separators and one with a
  // space. The suite name becomes a folder and a file name in defaultFile, so such a name could
  // lead out of the container.
  for (const char* name : {"", "NSGlobalDomain", "..", "group/../../etc", "group name"}) {
    const auto opened = UserDefaults::open(name, "/tmp/x.sqlite3");
    ASSERT_FALSE(opened) << name;
    EXPECT_THAT(opened.error(), testing::HasSubstr("is not a suite name")) << name;
  }
  EXPECT_TRUE(UserDefaults::open("group.app.novalu.shared", "/tmp/x.sqlite3"));
}

TEST(UserDefaultsSuiteName, DefaultFileLivesInTheGroupContainer) {
  setenv("APP_GROUP_CONTAINERS", "/srv/containers", 1);
  // The suite name appears twice, as the container's folder and as the file's base name.
  EXPECT_EQ(UserDefaults::defaultFile("group.a"),
            "/srv/containers/group.a/Library/Preferences/group.a.sqlite3");
  unsetenv("APP_GROUP_CONTAINERS");
}

TEST(UserDefaultsSuiteName, TheDefaultFileIsNeverRelativeToTheCurrentFolder) {
  // The expected home comes from the user database, because HOME is either unset or relative in
  // both rounds.
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  const std::filesystem::path home = entry->pw_dir;
  for (const std::optional<std::string>& homeVariable :
       {std::optional<std::string>(), std::optional<std::string>("relative")}) {
    // APP_GROUP_CONTAINERS has to be unset, since it would decide the path by itself. The relative
    // XDG_DATA_HOME must be passed over in favour of .local/share under the home folder.
    testing_support::ScopedEnvironment environment(
        {{"HOME", homeVariable}, {"XDG_DATA_HOME", "also/relative"}, {"APP_GROUP_CONTAINERS", std::nullopt}});
    EXPECT_EQ(UserDefaults::defaultFile("group.a"),
              home / ".local/share/app-groups/group.a/Library/Preferences/group.a.sqlite3")
        << homeVariable.value_or("(unset)");
  }
}

TEST_F(UserDefaultsTest, AReaderNeverSeesHalfAWrite) {
  // Two large values that differ in every byte; a torn read would mix them or cut one short.
  const Data a(256 * 1024, std::byte{'a'});
  const Data b(256 * 1024, std::byte{'b'});
  EXPECT_TRUE(writer()->set("completed_streaks", a));
  // Atomic because the writer thread sets it while this thread polls it.
  std::atomic<bool> done{false};
  std::thread writerThread([&] {
    auto w = writer();
    for (int i = 0; i < 60; ++i) {
      // The store starts with a, round 0 writes b, round 1 writes a, and so on, so every write
      // replaces the whole value with the other one.
      EXPECT_TRUE(w->set("completed_streaks", i % 2 ? a : b));
      EXPECT_TRUE(w->set("current_streak", std::int64_t{i}));
    }
    done = true;
  });
  auto r = reader();
  int reads = 0;
  // At least five reads are made even if the writer finishes before the first of them.
  while (!done || reads < 5) {
    auto value = r->dataForKey("completed_streaks");
    // A read that meets a write in progress must still find a value; absent would be as wrong as a
    // mixture.
    ASSERT_TRUE(value);
    ASSERT_TRUE(*value == a || *value == b);
    ++reads;
  }
  writerThread.join();
}

}  // namespace
}  // namespace platform
