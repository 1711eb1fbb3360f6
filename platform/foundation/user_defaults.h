#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/data.h"

namespace platform {

// One stored value, with the kind the writer gave it.
using DefaultsValue = std::variant<std::int64_t, double, bool, std::string, Data>;

// A defaults suite shared by an app group: one SQLite file of (key, kind, value) rows.
//
// Readers see every write whole (each write is one transaction) and read afresh on every call; nothing is
// cached. A reader never writes to the file or its folder: the writer keeps the WAL's side files in place.
class UserDefaults {
 public:
  enum class Access { readOnly, readWrite };

  // The suite `suiteName` of the app group, stored at `file`. None for an invalid suite name (empty, the
  // global domain, or a name that could leave the container).
  static std::unique_ptr<UserDefaults> open(const std::string& suiteName, const std::filesystem::path& file,
                                            Access access = Access::readOnly);
  // Where the suite of the app group `groupId` lives: <root>/<group>/Library/Preferences/<group>.sqlite3 with
  // <root> from APP_GROUP_CONTAINERS, else ${XDG_DATA_HOME:-~/.local/share}/app-groups.
  static std::filesystem::path defaultFile(const std::string& groupId);
  static bool isValidSuiteName(const std::string& suiteName);
  // The suite `suiteName` at its usual file, or at the file a host set for the whole process (--store).
  static std::unique_ptr<UserDefaults> suite(const std::string& suiteName, Access access = Access::readOnly);
  static void setFileOverride(std::optional<std::filesystem::path> file);

  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The integer under `key`, 0 when absent; booleans, reals and numeric strings convert as the platform does.
  std::int64_t integerForKey(const std::string& key) const;
  // The data value under `key`; none when absent or of another kind.
  std::optional<Data> dataForKey(const std::string& key) const;
  // The value under `key` with its kind; none when absent.
  std::optional<DefaultsValue> objectForKey(const std::string& key) const;
  // Every key in the suite, sorted.
  std::vector<std::string> allKeys() const;

  // Writer side (Access::readWrite only). Each call is one transaction; it throws on failure.
  void set(const std::string& key, const DefaultsValue& value);
  void removeObject(const std::string& key);

  const std::filesystem::path& file() const { return file_; }

  // Values that stand in for every suite's contents on the calling thread while the scope lives: a host whose
  // requests carry the stored values (the render service) answers each request from its own values, and no
  // file is read. Reads only; scopes nest.
  class ScopedValues {
   public:
    explicit ScopedValues(std::map<std::string, DefaultsValue> values);
    ~ScopedValues();
    ScopedValues(const ScopedValues&) = delete;
    ScopedValues& operator=(const ScopedValues&) = delete;

   private:
    std::map<std::string, DefaultsValue> values_;
    const std::map<std::string, DefaultsValue>* previous_;
  };

 private:
  UserDefaults(std::filesystem::path file, Access access);
  struct Connection;
  // Opens the file on first need; a reader whose file does not exist yet sees an empty suite.
  Connection* connection() const;

  std::filesystem::path file_;
  Access access_;
  mutable std::unique_ptr<Connection> connection_;
};

// NSString.integerValue: leading blanks, an optional sign, then decimal digits; clamps on overflow; 0 if
// none.
std::int64_t integerValueOfString(const std::string& text);

}  // namespace platform
