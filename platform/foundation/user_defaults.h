#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/result.h"

namespace platform {

// One stored value, with the kind the writer gave it.
using DefaultsValue = std::variant<std::int64_t, double, bool, std::string, Data>;

// Every readable value of a suite, and how many rows could not be read (no key, no value, or a kind the
// suite does not know: rows another writer made without the schema's constraints).
struct DefaultsListing {
  std::vector<std::pair<std::string, DefaultsValue>> entries;  // sorted by key
  std::size_t unreadableRows = 0;
};

// A defaults suite shared by an app group: one SQLite file of (key, kind, value) rows.
//
// Readers see every write whole (each write is one transaction) and read afresh on every call; nothing is
// cached. A reader never writes to the file or its folder: the writer keeps the WAL's side files in place,
// and where another writer removed them from a folder the reader cannot write, the reader takes the main file
// as it stands (every committed write is in it then). Reading produces no message: what went wrong goes to
// the debug log (--verbose).
class UserDefaults {
 public:
  enum class Access { readOnly, readWrite };

  // The suite `suiteName` of the app group, stored at `file`; fails for an invalid suite name (empty, the
  // global domain, or a name that could leave the container). Nothing is opened yet: a reader reads on first
  // need, and a writer's first write says what stops it.
  //
  // The file and every folder from its own up to `privateFrom` (default: the file's folder) must belong to
  // the user (or root) and be writable by no one else, and the file must not be a symbolic link: a store
  // another user prepared or can write is refused (a reader finds it unreadable, a writer's write fails).
  // Folders the writer creates are 0700 and the file 0600, whatever the umask.
  static Result<std::unique_ptr<UserDefaults>, std::string> open(const std::string& suiteName,
                                                                 const std::filesystem::path& file,
                                                                 Access access = Access::readOnly,
                                                                 std::filesystem::path privateFrom = {});
  // Where the suite of the app group `groupId` lives: <container>/Library/Preferences/<group>.sqlite3.
  static std::filesystem::path defaultFile(const std::string& groupId);
  // The app group's container, <root>/<group>, with <root> from APP_GROUP_CONTAINERS, else
  // ${XDG_DATA_HOME:-~/.local/share}/app-groups (~ from the passwd entry when HOME is unset).
  static std::filesystem::path defaultContainer(const std::string& groupId);
  static bool isValidSuiteName(const std::string& suiteName);
  // The suite `suiteName` at its usual file, or at the file a host set for the whole process (--store).
  static Result<std::unique_ptr<UserDefaults>, std::string> suite(const std::string& suiteName,
                                                                  Access access = Access::readOnly);
  static void setFileOverride(std::optional<std::filesystem::path> file);
  // Declares that this process writes no suite (the widget host): its readers then map the store's WAL index
  // (the -shm) read-only and never write beside the store. Without it a reader opens that index for writing:
  // SQLite shares one index per file within a process, and a writer in the same process needs it writable.
  static void setReadOnlyProcess();

  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The integer under `key`, 0 when absent; booleans, reals and numeric strings convert as the platform does.
  std::int64_t integerForKey(const std::string& key) const;
  // The data value under `key`; none when absent, of another kind, or longer than `maxBytes` (such a value is
  // never loaded).
  std::optional<Data> dataForKey(const std::string& key,
                                 std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) const;
  // The value under `key` with its kind; none when absent.
  std::optional<DefaultsValue> objectForKey(const std::string& key) const;
  // Every key with a readable value, sorted.
  std::vector<std::string> allKeys() const;
  // Every readable value with its key, read at one moment of the suite.
  DefaultsListing entries() const;
  // Fails with why the suite cannot be read when its file exists but is not a readable store; passes when it
  // can be read or does not exist yet. For tools that must tell a broken store from an empty one.
  Result<void, std::string> checkReadable() const;
  // Fails with why the store's file or folders cannot be trusted (see `open`); passes when they can.
  Result<void, std::string> checkLocation() const;

  // Writer side (Access::readWrite only; a reader's call fails). Each call is one transaction, and a failed
  // one leaves the suite as it was.
  Result<void, std::string> set(const std::string& key, const DefaultsValue& value);
  Result<void, std::string> removeObject(const std::string& key);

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
  UserDefaults(std::filesystem::path file, Access access, std::filesystem::path privateFrom);
  struct Connection;
  // Opens the file on first need; none for a reader whose file does not exist yet (an empty suite) or cannot
  // be read (the problem is noted).
  Connection* connection() const;
  // The writer's connection, opened on first need, or why it cannot be.
  Result<Connection*, std::string> writerConnection();
  // Opens and checks the file; none for a reader whose file does not exist yet.
  Result<std::unique_ptr<Connection>, std::string> openConnection() const;
  Result<void, std::string> createPrivateFile() const;
  std::optional<DefaultsValue> readObject(const std::string& key, std::int64_t maxBytes) const;
  std::string notAStore(const Connection& c) const;
  void noteUnreadable(const std::string& problem) const;

  std::filesystem::path file_;
  Access access_;
  std::filesystem::path privateFrom_;
  // One thread at a time on the connection: a preview draws its cells on several threads, all reading here.
  mutable std::recursive_mutex mutex_;
  mutable std::unique_ptr<Connection> connection_;
  mutable std::string problem_;  // the first reason a read found nothing to read
};

// NSString.integerValue: leading blanks, an optional sign, then decimal digits; clamps on overflow; 0 if
// none.
std::int64_t integerValueOfString(const std::string& text);

}  // namespace platform
