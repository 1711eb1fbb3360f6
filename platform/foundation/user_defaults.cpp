#include "platform/foundation/user_defaults.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <thread>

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

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

// While a writer commits, a read-only connection's step was seen to fail with SQLITE_BUSY at once, busy
// timeout or not; wait and retry up to the same timeout instead of reporting an absent value.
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

std::int64_t clampToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<DefaultsValue> readValue(sqlite3_stmt* stmt) {
  const std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  if (kind == "integer") return DefaultsValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, 1)));
  if (kind == "real") return DefaultsValue(sqlite3_column_double(stmt, 1));
  if (kind == "boolean") return DefaultsValue(sqlite3_column_int64(stmt, 1) != 0);
  if (kind == "string") {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    return DefaultsValue(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 1))));
  }
  if (kind == "data") {
    const auto* bytes = static_cast<const std::byte*>(sqlite3_column_blob(stmt, 1));
    const int size = sqlite3_column_bytes(stmt, 1);
    return DefaultsValue(Data(bytes, bytes + size));
  }
  return std::nullopt;
}

}  // namespace

struct UserDefaults::Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
};

bool UserDefaults::isValidSuiteName(const std::string& suiteName) {
  if (suiteName.empty() || suiteName == "NSGlobalDomain" || suiteName == "." || suiteName == "..")
    return false;
  // The name becomes a folder and a file name: keep it to the characters of a reverse-DNS identifier.
  for (char c : suiteName) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  }
  return true;
}

std::filesystem::path UserDefaults::defaultFile(const std::string& groupId) {
  std::filesystem::path root;
  if (const char* containers = std::getenv("APP_GROUP_CONTAINERS"); containers && *containers) {
    root = containers;
  } else {
    root = userDataHome().value_or(std::filesystem::path(".") / ".local/share") / "app-groups";
  }
  return root / groupId / "Library" / "Preferences" / (groupId + ".sqlite3");
}

namespace {
std::optional<std::filesystem::path>& fileOverride() {
  static std::optional<std::filesystem::path> file;
  return file;
}
}  // namespace

void UserDefaults::setFileOverride(std::optional<std::filesystem::path> file) {
  fileOverride() = std::move(file);
}

std::unique_ptr<UserDefaults> UserDefaults::suite(const std::string& suiteName, Access access) {
  if (!isValidSuiteName(suiteName)) return nullptr;
  return open(suiteName, fileOverride() ? *fileOverride() : defaultFile(suiteName), access);
}

std::unique_ptr<UserDefaults> UserDefaults::open(const std::string& suiteName,
                                                 const std::filesystem::path& file, Access access) {
  if (!isValidSuiteName(suiteName)) return nullptr;
  return std::unique_ptr<UserDefaults>(new UserDefaults(file, access));
}

UserDefaults::UserDefaults(std::filesystem::path file, Access access)
    : file_(std::move(file)), access_(access) {}

UserDefaults::~UserDefaults() = default;

UserDefaults::Connection* UserDefaults::connection() const {
  if (connection_) return connection_.get();
  auto connection = std::make_unique<Connection>();
  if (access_ == Access::readOnly) {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return nullptr;  // not written yet: an empty suite
    if (sqlite3_open_v2(file_.c_str(), &connection->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      std::cerr << "defaults: cannot open " << file_.string() << ": " << sqlite3_errmsg(connection->db)
                << "\n";
      return nullptr;
    }
  } else {
    if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path());
    if (sqlite3_open_v2(file_.c_str(), &connection->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + file_.string() + ": " + sqlite3_errmsg(connection->db));
    }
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
      throw std::runtime_error(file_.string() + " is not a defaults store: " + message);
    }
  }
  sqlite3_busy_timeout(connection->db, kBusyTimeoutMs);
  connection_ = std::move(connection);
  return connection_.get();
}

std::optional<DefaultsValue> UserDefaults::objectForKey(const std::string& key) const {
  Connection* c = connection();
  if (!c) return std::nullopt;
  Statement query(c->db, "SELECT kind, value FROM defaults WHERE key = ?1");
  if (!query.stmt) {
    // Reported once per process: the file exists but is not a store we can read.
    static bool reported = false;
    if (!reported) {
      std::cerr << "defaults: " << file_.string()
                << " is not a readable defaults store: " << sqlite3_errmsg(c->db) << "\n";
      reported = true;
    }
    return std::nullopt;
  }
  sqlite3_bind_text(query.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (stepWaitingForWriters(query.stmt) != SQLITE_ROW) return std::nullopt;
  return readValue(query.stmt);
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

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value || !std::holds_alternative<Data>(*value)) return std::nullopt;
  return std::get<Data>(std::move(*value));
}

std::vector<std::string> UserDefaults::allKeys() const {
  std::vector<std::string> keys;
  Connection* c = connection();
  if (!c) return keys;
  Statement query(c->db, "SELECT key FROM defaults ORDER BY key");
  if (!query.stmt) return keys;
  while (stepWaitingForWriters(query.stmt) == SQLITE_ROW) {
    keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query.stmt, 0)));
  }
  return keys;
}

void UserDefaults::set(const std::string& key, const DefaultsValue& value) {
  if (access_ != Access::readWrite) throw std::logic_error("defaults opened read-only");
  Connection* c = connection();
  Statement upsert(c->db,
                   "INSERT INTO defaults (key, kind, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  if (!upsert.stmt) throw std::runtime_error(sqlite3_errmsg(c->db));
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
  if (sqlite3_step(upsert.stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(c->db));
}

void UserDefaults::removeObject(const std::string& key) {
  if (access_ != Access::readWrite) throw std::logic_error("defaults opened read-only");
  Connection* c = connection();
  Statement remove(c->db, "DELETE FROM defaults WHERE key = ?1");
  if (!remove.stmt) throw std::runtime_error(sqlite3_errmsg(c->db));
  sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(remove.stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(c->db));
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
