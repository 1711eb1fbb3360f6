// Files another local user could subvert: outputs, the shared store. The suite runs as root, so each test
// acts as the attacker through a second user id and as the victim in its own process.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/json.h"
#include "streak/streak_store.h"
#include "tests/support/other_user.h"
#include "tests/support/process.h"
#include "tests/support/raw_store.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing_support::asOtherUser;
using testing_support::runProgram;

// The app group the programs read unless told otherwise.
const std::string& group() { return streak::appGroupIdentifier(); }

// A file that can't be opened gives an empty text, so a comparison with "precious" also fails when
// the victim's file is gone.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int lineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// lstat makes a link report its own mode and not its target's. A path that can't be read gives 0,
// which no expected mode equals, so checking a mode also checks that the file exists.
unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The scene for two users: dir_ is the test's own, shared_ is a place where the second user can
// create files too, and the text in victim_ shows whether something wrote through a planted link.
// The programs run as root, which file permissions alone would not stop, so a refusal has to come
// from their own checks.
class LocalUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::canActAsOtherUser()) GTEST_SKIP() << "needs root to act as a second user";
    shared_ = testing_support::sharedFolder(dir_.path(), "shared");
    std::ofstream(victim_) << "precious";
  }
  // The streak the widget shows, read through the store at `args`.
  testing_support::ProcessResult timeline(std::vector<std::string> args,
                                          const std::vector<std::string>& environment = {}) {
    args.insert(args.begin(), {"timeline", "--verbose"});
    return runProgram("widget-host", args, environment);
  }
  static int streakShown(const testing_support::ProcessResult& result) {
    return platform::Json::parse(result.out)["entries"][0]["currentStreak"].get<int>();
  }

  // dir_ has to be declared before victim_, which is initialised from it: members are initialised
  // in the order of their declaration.
  testing_support::TempDir dir_;
  fs::path shared_;
  fs::path victim_ = dir_ / "victim.txt";
};

TEST_F(LocalUsersTest, OutputsReplaceALinkPlantedAtTheirNameAndNeverFollowIt) {
  for (const char* name : {"out.png", "out.svg", "out.pdf"}) {
    const fs::path out = shared_ / name;
    ASSERT_TRUE(asOtherUser([&] { return ::symlink(victim_.c_str(), out.c_str()) == 0; }));
    const auto render =
        runProgram("widget-host", {"render", "DayStreakWidget", "--family", "small", "--store",
                                   (dir_ / "none.sqlite3").string(), "--out", out.string()});
    EXPECT_EQ(render.status, 0) << name << ": " << render.err;
    EXPECT_EQ(contents(victim_), "precious") << name;
    // symlink_status looks at the name itself. is_regular_file(out) would follow a link left in
    // place, find victim.txt and pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out))) << name << " replaces the link";
    EXPECT_GT(fs::file_size(out), 100u) << name;
  }
}

TEST_F(LocalUsersTest, OutputsRefuseAFifoAndFoldersAnotherUserOwns) {
  const fs::path fifo = shared_ / "out.png";
  ASSERT_TRUE(asOtherUser([&] { return ::mkfifo(fifo.c_str(), 0666) == 0; }));
  // Opening a fifo for writing normally waits for a reader, and there is none here. The program
  // has to look at the kind of file first, or this call would not return.
  const auto render = runProgram("widget-host", {"render", "DayStreakWidget", "--family", "small", "--store",
                                                 (dir_ / "none.sqlite3").string(), "--out", fifo.string()});
  EXPECT_EQ(render.status, 1);
  EXPECT_EQ(lineCount(render.err), 1) << render.err;
  EXPECT_THAT(render.err, HasSubstr("exists and is not a regular file"));
  EXPECT_TRUE(fs::is_fifo(fifo));

  // The attacker's own gallery folder, with a link waiting where the index goes; and a link of theirs that
  // leads to a folder of the victim's.
  const fs::path theirs = shared_ / "gallery", linked = shared_ / "linked", mine = dir_ / "mine";
  fs::create_directory(mine);
  ASSERT_TRUE(asOtherUser([&] {
    return ::mkdir(theirs.c_str(), 0777) == 0 && ::chmod(theirs.c_str(), 0777) == 0 &&
           ::symlink(victim_.c_str(), (theirs / "index.html").c_str()) == 0 &&
           ::symlink(mine.c_str(), linked.c_str()) == 0;
  }));
  const fs::path attributes = dir_ / "attributes.json", state = dir_ / "state.json",
                 before = dir_ / "before.json";
  std::ofstream(attributes)
      << R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":2})";
  std::ofstream(state) << R"({"progress":0.6})";
  std::ofstream(before) << R"({"progress":0.1})";
  struct Case {
    std::vector<std::string> args;
    std::string verdict;
  };
  // The first folder is the second user's own. The second path ends in a folder of the victim's,
  // but through a link of the second user's, so checking the target alone would let it pass. The
  // third asks render for two frames in the first folder, which holds both commands to the same
  // rule.
  const Case cases[] = {
      {{"preview", "--out", theirs.string()}, "belongs to another user"},
      {{"preview", "--out", linked.string()}, "is a link that belongs to another user"},
      {{"render", "FinishLessonActivityAttributes", "--attributes", attributes.string(), "--state",
        state.string(), "--previous-state", before.string(), "--frames", "2", "--out", theirs.string()},
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--store", (dir_ / "none.sqlite3").string()});
    const auto result = runProgram("widget-host", args);
    EXPECT_EQ(result.status, 1) << c.args[0];
    EXPECT_THAT(result.err, HasSubstr(c.verdict)) << c.args[0];
  }
  // Each check covers one way to go wrong: index.html would lead into victim.txt, linked would put
  // files into mine, and a file written beside the planted link would raise the count in theirs.
  EXPECT_EQ(contents(victim_), "precious");
  EXPECT_TRUE(fs::is_empty(mine));
  EXPECT_EQ(std::distance(fs::directory_iterator(theirs), {}), 1) << "only the attacker's link";
}

TEST_F(LocalUsersTest, AStoreAnotherUserPreparedIsRefusedAndReadsAsAbsent) {
  // In a shared root of containers the attacker makes the app group's folders open to all and an empty
  // store anyone may write, then waits.
  const fs::path root = shared_ / "containers", preferences = root / group() / "Library" / "Preferences";
  const fs::path store = preferences / (group() + ".sqlite3");
  ASSERT_TRUE(asOtherUser([&] {
    std::error_code ec;
    fs::create_directories(preferences, ec);
    // The umask cuts the modes create_directories gives, so each folder is opened afterwards:
    // Preferences, Library, the group's folder and containers. The loop ends at shared_, which has
    // to be an ancestor of preferences.
    for (fs::path at = preferences; at != shared_; at = at.parent_path()) ::chmod(at.c_str(), 0777);
    const int fd = ::open(store.c_str(), O_CREAT | O_WRONLY, 0666);
    return !ec && fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0;
  }));
  const std::vector<std::string> environment{"APP_GROUP_CONTAINERS=" + root.string()};
  const auto write = runProgram("app-defaults", {"write", "secret_key", "-string", "s3cret"}, environment);
  EXPECT_EQ(write.status, 2);
  EXPECT_EQ(lineCount(write.err), 1) << write.err;
  EXPECT_THAT(write.err, HasSubstr("belongs to another user"));
  EXPECT_EQ(fs::file_size(store), 0u) << "nothing of the victim's went into the attacker's store";

  // The attacker fills the store with a streak of their choosing; the victim's widget does not show it.
  ASSERT_TRUE(asOtherUser([&] {
    testing_support::writeStoreWithSql(store,
                                       "CREATE TABLE defaults (key TEXT PRIMARY KEY, kind TEXT, value);"
                                       "INSERT INTO defaults VALUES ('current_streak', 'integer', 9999);");
    return true;
  }));
  const auto widget = timeline({}, environment);
  // The two programs answer the same refusal differently: the widget ends with 0, shows a streak
  // of 0 and gives the reason on stderr, while app-defaults fails with 2 even for a plain list.
  ASSERT_EQ(widget.status, 0) << widget.err;
  EXPECT_EQ(streakShown(widget), 0);
  EXPECT_THAT(widget.err, HasSubstr("belongs to another user"));
  EXPECT_EQ(runProgram("app-defaults", {"list"}, environment).status, 2);
}

TEST_F(LocalUsersTest, AStoreOthersCanWriteOrThatIsALinkIsRefused) {
  const fs::path open = dir_ / "open", link = dir_ / "link", other = dir_ / "other.sqlite3";
  fs::create_directory(open);
  fs::create_directory(link);
  const fs::path openStore = open / "store.sqlite3", linkStore = link / "store.sqlite3";
  ASSERT_EQ(runProgram("app-defaults", {"--store", openStore.string(), "seed-demo"}).status, 0);
  ::chmod(openStore.c_str(), 0666);
  fs::copy_file(openStore, other);
  // The link and its target both belong to the test's own user, so the verdict rests on the store
  // being a link, not on whose it is.
  fs::create_symlink(other, linkStore);
  const std::string before = contents(other);
  struct Case {
    fs::path store;
    std::string verdict;
  };
  // In the third case no store exists yet; what others can write is the folder it would go into.
  // The refusal has to come before the file is made, as the last check confirms.
  for (const Case& c :
       {Case{openStore, "can be written by other users (mode 666)"}, Case{linkStore, "is a symbolic link"},
        Case{shared_ / "store.sqlite3", "can be written"}}) {
    const auto write =
        runProgram("app-defaults", {"--store", c.store.string(), "write", "k", "-integer", "1"});
    EXPECT_EQ(write.status, 2) << c.store;
    EXPECT_THAT(write.err, HasSubstr(c.verdict)) << c.store;
    const auto widget = timeline({"--store", c.store.string()});
    EXPECT_EQ(streakShown(widget), 0) << c.store;
    EXPECT_THAT(widget.err, HasSubstr(c.verdict)) << c.store;
  }
  EXPECT_EQ(contents(other), before);
  EXPECT_FALSE(fs::exists(shared_ / "store.sqlite3"));
}

TEST_F(LocalUsersTest, StoresWeCreateAreTheUsersAloneWhateverTheUmask) {
  const fs::path root = dir_ / "containers";
  // The umask is inherited by the program started here. With 0, a file created with 0666 would
  // stay 0666, so the strict modes below must come from the program. It is restored right after
  // the run, before an assertion can leave the test early.
  const mode_t saved = ::umask(0);
  const auto write = runProgram("app-defaults", {"write", "secret_key", "-string", "s3cret"},
                                {"APP_GROUP_CONTAINERS=" + root.string()});
  ::umask(saved);
  ASSERT_EQ(write.status, 0) << write.err;
  const fs::path container = root / group(),
                 store = container / "Library/Preferences" / (group() + ".sqlite3");
  for (const fs::path& folder : {root, container, container / "Library", container / "Library/Preferences"})
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  // "-wal" and "-shm" are SQLite's write-ahead log and the shared index to it. modeOf gives 0 for
  // a missing file, so all three must still be there after the program has ended.
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(modeOf(store.string() + suffix), 0600u) << suffix;
  ::chmod(dir_.path().c_str(), 0755);
  // The temp folder is opened to 0755 first so that it is not what stops the second user: the
  // refusal comes from the 0700 folders and the 0600 file inside it.
  EXPECT_FALSE(asOtherUser([&] { return ::open(store.c_str(), O_RDONLY) >= 0; }));
}

TEST_F(LocalUsersTest, HostileSchemasReadAsUnreadableAtOnce) {
  struct Case {
    std::string sql;
    std::string verdict;
  };
  // Each schema offers a "defaults" with key, kind and value, so a look at those names alone would
  // accept it. The trigger would add a row to log with every insert, and the generated column
  // makes a fourth column.
  const Case cases[] = {
      // Without a check, every read of this view counts for ever.
      {"CREATE VIEW defaults(key, kind, value) AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
       "FROM n) SELECT 'current_streak', 'integer', i FROM n",
       "\"defaults\" is a view"},
      {"CREATE TABLE defaults (key TEXT PRIMARY KEY, kind TEXT, value); CREATE TABLE log (n);"
       "CREATE TRIGGER t AFTER INSERT ON defaults BEGIN INSERT INTO log VALUES (1); END",
       "holds a trigger"},
      {"CREATE TABLE defaults (key TEXT, kind TEXT, value, extra AS (length(value)))", "has the columns"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const fs::path store = dir_ / ("hostile-" + std::to_string(index++) + ".sqlite3");
    testing_support::writeStoreWithSql(store, c.sql);
    const std::string before = contents(store);
    const auto widget = timeline({"--store", store.string()});
    ASSERT_EQ(widget.status, 0) << c.verdict << ": " << widget.err;
    EXPECT_EQ(streakShown(widget), 0) << c.verdict;
    EXPECT_THAT(widget.err, HasSubstr(c.verdict));
    // One command reads and one writes, since both have to refuse the schema. That ends with 1,
    // where a store refused for its owner or mode ends with 2.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"},
          std::vector<std::string>{"write", "current_streak", "-integer", "3"}}) {
      std::vector<std::string> args{"--store", store.string()};
      args.insert(args.end(), command.begin(), command.end());
      const auto result = runProgram("app-defaults", args);
      EXPECT_EQ(result.status, 1) << c.verdict << " " << command[0];
      EXPECT_THAT(result.err, HasSubstr(c.verdict)) << command[0];
    }
    EXPECT_EQ(contents(store), before) << c.verdict << ": the writer changed nothing";
  }
}

}  // namespace
