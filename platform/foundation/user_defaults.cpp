#include "platform/foundation/user_defaults.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/foundation/debug_log.h"
#include "platform/foundation/owned_paths.h"
#include "platform/foundation/sqlite_reader_vfs.h"
#include "platform/foundation/unicode.h"
#include "platform/foundation/url.h"
#include "platform/foundation/user_paths.h"

namespace platform {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS defaults ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('integer', 'real', 'boolean', 'string', 'data')),"
    " value NOT NULL)";

// A writer waits this long for a reader (and the other way round) before giving up.
constexpr int kBusyTimeoutMs = 2000;

// The CPU time one read or write may take. A store of a few keys is read in well under a millisecond; a
// table another program filled without bound must not hold the widget at full CPU. Counted in CPU time, not
// wall time, so that waiting for a writer (above) and a busy machine do not use it up.
constexpr std::chrono::nanoseconds kOperationBudget = std::chrono::milliseconds(500);
// How many virtual-machine steps run between two looks at the budget (a step takes nanoseconds).
constexpr int kProgressSteps = 10000;

std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Passes when the file's schema is one this code reads safely, or when there is no `defaults` table yet;
// fails with why not. The table must be an ordinary table with the three columns of kSchema: a view (or a
// virtual table) of that name runs whatever query its author wrote on every read, and a trigger runs on every
// write.
Result<void, std::string> checkSchema(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::optional<std::string> problem;
  if (sqlite3_prepare_v2(db,
                         "SELECT type, name, coalesce(sql, '') FROM sqlite_schema "
                         "WHERE name = 'defaults' OR type = 'trigger'",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    return {};  // not a database at all: the reads say so
  }
  while (!problem && sqlite3_step(stmt) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    if (type == "trigger")
      problem = "the store holds a trigger";
    else if (type != "table" || !sql.starts_with("CREATE TABLE"))
      problem = "\"defaults\" is a " + type + ", not a table";
  }
  sqlite3_finalize(stmt);
  if (problem) return Failure{*problem};
  if (sqlite3_prepare_v2(db, "SELECT name, hidden FROM pragma_table_xinfo('defaults')", -1, &stmt, nullptr) !=
      SQLITE_OK)
    return {};
  std::string columns;
  bool generated = false;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    columns += (columns.empty() ? "" : ",") +
               std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    generated = generated || sqlite3_column_int(stmt, 1) != 0;
  }
  sqlite3_finalize(stmt);
  if (!columns.empty() && (columns != "key,kind,value" || generated))
    return Failure{"the table \"defaults\" has the columns (" + columns + "), not (key, kind, value)"};
  return {};
}

// While a writer commits, a read-only connection's step was seen to fail with SQLITE_BUSY at once, busy
// timeout or not; wait and retry up to the same timeout instead of reporting an absent value.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

int stepWaitingForWriters(sqlite3_stmt* stmt) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  int rc = sqlite3_step(stmt);
  while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline) {
    sqlite3_reset(stmt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rc = sqlite3_step(stmt);
  }
  return rc;
}

// SQLite's own words for a failed write ("database is locked", "disk I/O error"), with the file it concerns.
Failure<std::string> writeFailed(sqlite3* db) {
  return Failure{std::string(sqlite3_db_filename(db, "main")) + ": " + sqlite3_errmsg(db)};
}

std::int64_t clampToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

// The value of a row whose kind is in column `first` and whose value follows it. None for a kind the suite
// does not know or a NULL kind or value: a table made by another writer may lack the schema's constraints.
std::optional<DefaultsValue> readValue(sqlite3_stmt* stmt, int first = 0) {
  const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, first));
  if (!kindText) return std::nullopt;
  const std::string_view kind = kindText;
  const int column = first + 1;
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;  // the schema says NOT NULL
  if (kind == "integer") return DefaultsValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, column)));
  if (kind == "real") return DefaultsValue(sqlite3_column_double(stmt, column));
  if (kind == "boolean") return DefaultsValue(sqlite3_column_int64(stmt, column) != 0);
  if (kind == "string") {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return DefaultsValue(
        std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
  }
  if (kind == "data") {
    const auto* bytes = static_cast<const std::byte*>(sqlite3_column_blob(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return DefaultsValue(Data(bytes, bytes + size));
  }
  return std::nullopt;
}

}  // namespace

struct UserDefaults::Connection {
  sqlite3* db = nullptr;
  // The CPU time this thread may spend on the current operation (see kOperationBudget).
  std::chrono::nanoseconds budgetEnd{};
  ~Connection() { sqlite3_close_v2(db); }

  // Another user's SQL stays data: functions and virtual tables named in the schema do not run, and every
  // statement is interrupted once the operation has used up its budget.
  void guard() {
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_progress_handler(db, kProgressSteps, &Connection::overBudget, this);
    startOperation();
  }
  void startOperation() { budgetEnd = threadCpuTime() + kOperationBudget; }
  static int overBudget(void* self) {
    return threadCpuTime() > static_cast<Connection*>(self)->budgetEnd ? 1 : 0;
  }
};

std::string UserDefaults::notAStore(const Connection& c) const {
  return file_.string() + " is not a readable defaults store: " + sqlite3_errmsg(c.db);
}

bool UserDefaults::isValidSuiteName(const std::string& suiteName) {
  if (suiteName.empty() || suiteName == "NSGlobalDomain" || suiteName == "." || suiteName == "..")
    return false;
  // The name becomes a folder and a file name: keep it to the characters of a reverse-DNS identifier.
  for (char c : suiteName) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  }
  return true;
}

std::filesystem::path UserDefaults::defaultContainer(const std::string& groupId) {
  std::filesystem::path root;
  if (const char* containers = std::getenv("APP_GROUP_CONTAINERS"); containers && *containers) {
    root = containers;
  } else {
    // Never relative to the current folder: a user without a home gets Debian's home of such users, which
    // does not exist (the store then reads as absent and cannot be written).
    root = userDataHome().value_or(std::filesystem::path("/nonexistent/.local/share")) / "app-groups";
  }
  return root / groupId;
}

std::filesystem::path UserDefaults::defaultFile(const std::string& groupId) {
  return defaultContainer(groupId) / "Library" / "Preferences" / (groupId + ".sqlite3");
}

namespace {
thread_local const std::map<std::string, DefaultsValue>* scopedValues = nullptr;

std::optional<std::filesystem::path>& fileOverride() {
  static std::optional<std::filesystem::path> file;
  return file;
}
}  // namespace

void UserDefaults::setFileOverride(std::optional<std::filesystem::path> file) {
  fileOverride() = std::move(file);
}

namespace {
std::atomic<bool> readOnlyProcess{false};
}  // namespace

void UserDefaults::setReadOnlyProcess() { readOnlyProcess = true; }

Result<std::unique_ptr<UserDefaults>, std::string> UserDefaults::suite(const std::string& suiteName,
                                                                       Access access) {
  if (fileOverride()) return open(suiteName, *fileOverride(), access);
  // The name is checked before it becomes part of a path.
  if (!isValidSuiteName(suiteName)) return open(suiteName, {}, access);
  return open(suiteName, defaultFile(suiteName), access, defaultContainer(suiteName));
}

Result<std::unique_ptr<UserDefaults>, std::string> UserDefaults::open(const std::string& suiteName,
                                                                      const std::filesystem::path& file,
                                                                      Access access,
                                                                      std::filesystem::path privateFrom) {
  if (!isValidSuiteName(suiteName)) {
    return Failure{"\"" + escapingControlCharacters(suiteName) +
                   "\" is not a suite name (letters, digits, '.', '-' and '_'; not NSGlobalDomain)"};
  }
  return std::unique_ptr<UserDefaults>(new UserDefaults(file, access, std::move(privateFrom)));
}

UserDefaults::UserDefaults(std::filesystem::path file, Access access, std::filesystem::path privateFrom)
    : file_(std::move(file)), access_(access), privateFrom_(std::move(privateFrom)) {
  if (privateFrom_.empty()) privateFrom_ = file_.has_parent_path() ? file_.parent_path() : ".";
}

Result<void, std::string> UserDefaults::checkLocation() const {
  auto checked = checkPrivateChain(file_, privateFrom_);
  if (!checked) return Failure{"refusing the store " + file_.string() + ": " + checked.error()};
  return {};
}

UserDefaults::~UserDefaults() = default;

namespace {

// How a read-only connection opens `file`, so that it never writes beside it. In WAL mode SQLite reads
// through the -wal and -shm files: a reader that finds no other connection attached truncates the -shm and
// rebuilds the index in it, and creates both files when they are missing.
enum class ReaderOpen {
  // The -wal and -shm are there (a writer of ours keeps them) and this process writes no suite: both are
  // opened read-only (sqlite_reader_vfs.h) and the -shm mapped read-only (`readonly_shm`); with a writer
  // attached its index is read as the writer keeps it, else SQLite builds a private copy from the -wal and
  // checks it against the file at each read, as its "read-only WAL databases" rules say.
  readOnlyIndex,
  // Another writer removed them (after its last checkpoint: the -wal holds nothing) and the folder is not
  // writable: every committed write is in the main file, which is read as it stands (`immutable`).
  immutable,
  // They are missing and can be made: SQLite makes them once, and readers after it take `readOnlyIndex`.
  plain,
};

ReaderOpen readerOpen(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path wal = file.string() + "-wal", shm = file.string() + "-shm";
  const bool walExists = std::filesystem::exists(wal, ec);
  const bool shmExists = std::filesystem::exists(shm, ec);
  if (walExists && shmExists) return readOnlyProcess ? ReaderOpen::readOnlyIndex : ReaderOpen::plain;
  if (walExists && std::filesystem::file_size(wal, ec) > 0)
    return ReaderOpen::plain;  // committed pages there
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  return ::access(folder.c_str(), W_OK) != 0 ? ReaderOpen::immutable : ReaderOpen::plain;
}

}  // namespace

UserDefaults::Connection* UserDefaults::connection() const {
  if (!connection_) {
    auto opened = openConnection();
    if (!opened) {
      noteUnreadable(opened.error());
      return nullptr;
    }
    connection_ = std::move(*opened);
  }
  if (connection_) connection_->startOperation();
  return connection_.get();
}

Result<UserDefaults::Connection*, std::string> UserDefaults::writerConnection() {
  if (access_ != Access::readWrite) return Failure{"the suite " + file_.string() + " was opened read-only"};
  // A writer whose first open failed tries again: the folder may have been fixed meanwhile.
  if (!connection_) {
    auto opened = openConnection();
    if (!opened) return Failure{opened.error()};
    connection_ = std::move(*opened);
  }
  connection_->startOperation();
  return connection_.get();
}

Result<void, std::string> UserDefaults::createPrivateFile() const {
  if (auto created = createPrivateFolders(file_.has_parent_path() ? file_.parent_path() : "."); !created)
    return Failure{created.error()};
  // Folders made meanwhile by someone else, or a link planted at the name, are refused before SQLite sees it.
  if (auto checked = checkLocation(); !checked) return checked;
  // SQLite would create the file with the umask's mode; the app group's data is the user's own. Its -wal and
  // -shm files take the main file's mode.
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool modeSet = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!modeSet) return Failure{"cannot set the mode of " + file_.string()};
  } else if (errno != EEXIST) {
    return Failure{"cannot create " + file_.string() + ": " + std::strerror(errno)};
  }
  return {};
}

Result<std::unique_ptr<UserDefaults::Connection>, std::string> UserDefaults::openConnection() const {
  const auto refuse = [](std::string problem) { return Failure{std::move(problem)}; };
  if (auto checked = checkLocation(); !checked) return refuse(checked.error());
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file_, ec);
  // SQLite opens the file blocking: a FIFO (or a device) under the store's name would hang the process.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return refuse(file_.string() + " is not a regular file");
  auto connection = std::make_unique<Connection>();
  // No-follow: a link put at the name after the check above is refused by SQLite itself.
  if (access_ == Access::readOnly) {
    if (!std::filesystem::exists(status)) return std::unique_ptr<Connection>();  // not written yet: empty
    const ReaderOpen how = readerOpen(file_);
    const std::string uri = URL::fileURLWithPath(file_.string()).absoluteString() +
                            (how == ReaderOpen::immutable ? "?immutable=1" : "?readonly_shm=1");
    const int rc = how == ReaderOpen::plain
                       ? sqlite3_open_v2(file_.c_str(), &connection->db,
                                         SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr)
                       : sqlite3_open_v2(uri.c_str(), &connection->db,
                                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                                         how == ReaderOpen::readOnlyIndex ? sqliteReaderVfs() : nullptr);
    // A reader that closes last would otherwise checkpoint and, not knowing the writer's wish to keep them,
    // delete the -wal and -shm, which the next reader would then have to create again.
    if (rc == SQLITE_OK) sqlite3_db_config(connection->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (rc != SQLITE_OK)
      return refuse("cannot open " + file_.string() + ": " + sqlite3_errmsg(connection->db));
    connection->guard();
    if (auto checked = checkSchema(connection->db); !checked)
      return refuse(file_.string() + ": " + checked.error());
  } else {
    if (auto created = createPrivateFile(); !created) return refuse(created.error());
    if (sqlite3_open_v2(file_.c_str(), &connection->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
      return refuse("cannot open " + file_.string() + ": " + sqlite3_errmsg(connection->db));
    }
    connection->guard();
    // Checked before the first change to the file: a store that is refused is left as it was.
    if (auto checked = checkSchema(connection->db); !checked)
      return refuse(file_.string() + ": " + checked.error());
    sqlite3_busy_timeout(connection->db, kBusyTimeoutMs);
    char* error = nullptr;
    // WAL lets readers go on while a writer commits. Its -wal and -shm files are kept when the writer closes,
    // so that a read-only reader never has to create them (it could not in a read-only container).
    int persist = 1;
    sqlite3_file_control(connection->db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    if (sqlite3_exec(connection->db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &error) != SQLITE_OK ||
        sqlite3_exec(connection->db, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      return refuse(file_.string() + " is not a defaults store: " + message);
    }
  }
  sqlite3_busy_timeout(connection->db, kBusyTimeoutMs);
  return connection;
}

UserDefaults::ScopedValues::ScopedValues(std::map<std::string, DefaultsValue> values)
    : values_(std::move(values)), previous_(scopedValues) {
  scopedValues = &values_;
}

UserDefaults::ScopedValues::~ScopedValues() { scopedValues = previous_; }

void UserDefaults::noteUnreadable(const std::string& problem) const {
  // Said once per suite, and only to a developer who asks: the store itself produces no message.
  if (!problem_.empty()) return;
  problem_ = problem;
  debugLog("defaults: " + problem_);
}

std::optional<DefaultsValue> UserDefaults::objectForKey(const std::string& key) const {
  return readObject(key, std::numeric_limits<std::int64_t>::max());
}

std::optional<DefaultsValue> UserDefaults::readObject(const std::string& key, std::int64_t maxBytes) const {
  // A server's request brings its own values: those alone answer, whatever the limit (the body was capped).
  if (scopedValues) {
    auto found = scopedValues->find(key);
    if (found == scopedValues->end()) return std::nullopt;
    return found->second;
  }
  const std::lock_guard lock(mutex_);
  Connection* c = connection();
  if (!c) return std::nullopt;
  // length() of a blob is its size, which SQLite knows without reading the value: a value over the limit is
  // never loaded. (For text it counts characters; the bytes are checked again below.)
  Statement query(c->db,
                  "SELECT kind, CASE WHEN length(value) <= ?2 THEN value END FROM defaults WHERE key = ?1");
  if (!query.stmt) {
    noteUnreadable(notAStore(*c));
    return std::nullopt;
  }
  sqlite3_bind_text(query.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(query.stmt, 2, maxBytes);
  if (stepWaitingForWriters(query.stmt) != SQLITE_ROW) return std::nullopt;
  auto value = readValue(query.stmt);
  if (auto* data = value ? std::get_if<Data>(&*value) : nullptr;
      data && static_cast<std::int64_t>(data->size()) > maxBytes) {
    return std::nullopt;
  }
  return value;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  struct {
    std::int64_t operator()(std::int64_t v) const { return v; }
    std::int64_t operator()(double v) const { return clampToInt64(v); }
    std::int64_t operator()(bool v) const { return v ? 1 : 0; }
    std::int64_t operator()(const std::string& v) const { return integerValueOfString(v); }
    std::int64_t operator()(const Data&) const { return 0; }
  } convert;
  return std::visit(convert, *value);
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key, std::size_t maxBytes) const {
  const auto limit = static_cast<std::int64_t>(
      std::min<std::size_t>(maxBytes, static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())));
  auto value = readObject(key, limit);
  if (!value || !std::holds_alternative<Data>(*value)) return std::nullopt;
  return std::get<Data>(std::move(*value));
}

std::vector<std::string> UserDefaults::allKeys() const {
  std::vector<std::string> keys;
  if (scopedValues) {
    for (const auto& entry : *scopedValues) keys.push_back(entry.first);
    return keys;
  }
  for (auto& [key, value] : entries().entries) keys.push_back(std::move(key));
  return keys;
}

DefaultsListing UserDefaults::entries() const {
  const std::lock_guard lock(mutex_);
  DefaultsListing listing;
  Connection* c = connection();
  if (!c) return listing;
  // One statement: every row comes from the same state of the suite, whatever other writers do meanwhile.
  Statement query(c->db, "SELECT key, kind, value FROM defaults ORDER BY key");
  if (!query.stmt) {
    noteUnreadable(notAStore(*c));
    return listing;
  }
  while (stepWaitingForWriters(query.stmt) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(query.stmt, 0));
    auto value = key ? readValue(query.stmt, 1) : std::nullopt;
    if (!value) {
      ++listing.unreadableRows;
      continue;
    }
    listing.entries.emplace_back(std::string(key, static_cast<size_t>(sqlite3_column_bytes(query.stmt, 0))),
                                 std::move(*value));
  }
  return listing;
}

Result<void, std::string> UserDefaults::checkReadable() const {
  const std::lock_guard lock(mutex_);
  if (Connection* c = connection(); c && !Statement(c->db, "SELECT kind, value FROM defaults").stmt) {
    noteUnreadable(notAStore(*c));
  }
  if (problem_.empty()) return {};
  return Failure{problem_};
}

Result<void, std::string> UserDefaults::set(const std::string& key, const DefaultsValue& value) {
  const std::lock_guard lock(mutex_);
  auto c = writerConnection();
  if (!c) return Failure{c.error()};
  sqlite3* db = (*c)->db;
  Statement upsert(db,
                   "INSERT INTO defaults (key, kind, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  if (!upsert.stmt) return writeFailed(db);
  sqlite3_bind_text(upsert.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  struct Binder {
    sqlite3_stmt* s;
    const char* operator()(std::int64_t v) const { return sqlite3_bind_int64(s, 3, v), "integer"; }
    const char* operator()(double v) const { return sqlite3_bind_double(s, 3, v), "real"; }
    const char* operator()(bool v) const { return sqlite3_bind_int(s, 3, v ? 1 : 0), "boolean"; }
    const char* operator()(const std::string& v) const {
      return sqlite3_bind_text(s, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), "string";
    }
    const char* operator()(const Data& v) const {
      // A zero-length blob must still be a blob, not NULL.
      if (v.empty())
        sqlite3_bind_zeroblob(s, 3, 0);
      else
        sqlite3_bind_blob(s, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return "data";
    }
  };
  const char* kind = std::visit(Binder{upsert.stmt}, value);
  sqlite3_bind_text(upsert.stmt, 2, kind, -1, SQLITE_STATIC);
  if (sqlite3_step(upsert.stmt) != SQLITE_DONE) return writeFailed(db);
  return {};
}

Result<void, std::string> UserDefaults::removeObject(const std::string& key) {
  const std::lock_guard lock(mutex_);
  auto c = writerConnection();
  if (!c) return Failure{c.error()};
  sqlite3* db = (*c)->db;
  Statement remove(db, "DELETE FROM defaults WHERE key = ?1");
  if (!remove.stmt) return writeFailed(db);
  sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(remove.stmt) != SQLITE_DONE) return writeFailed(db);
  return {};
}

std::int64_t integerValueOfString(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so that INT64_MIN is representable.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  bool overflow = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    if (value < (kMin + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

}  // namespace platform
