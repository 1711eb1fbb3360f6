/*
 * Builds SQLite files for tests through the plain sqlite3 API, either from a list of rows or from
 * a caller's SQL, and closes them before returning so that another process can open them.
 */
#include "tests/support/raw_store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace testing_support {

void writeUnconstrainedStore(const std::filesystem::path& file, const std::vector<RawRow>& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  sqlite3_exec(db, "CREATE TABLE defaults (key TEXT, kind TEXT, value)", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO defaults VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
  for (const RawRow& row : rows) {
    int column = 1;
    for (const auto& text : {row.key, row.kind, row.value}) {
      if (text) {
        // SQLITE_TRANSIENT makes SQLite copy the text: the braced list holds copies of the row's
        // fields, and they are gone by the time sqlite3_step runs.
        sqlite3_bind_text(insert, column, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(insert, column);
      }
      ++column;
    }
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

void writeStoreWithSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  char* error = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) {
    // The message is copied first, since the next two calls free both places it can come from.
    const std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
  sqlite3_close(db);
}

}  // namespace testing_support
