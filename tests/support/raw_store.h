#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One row of a defaults table as another writer may leave it: any column may be NULL, any kind any text.
struct RawRow {
  std::optional<std::string> key;
  std::optional<std::string> kind;
  std::optional<std::string> value;  // stored as TEXT
};

// Writes a `defaults` table without the schema's constraints (no NOT NULL, no CHECK) holding `rows`.
void writeUnconstrainedStore(const std::filesystem::path& file, const std::vector<RawRow>& rows);

// Makes a database at `file` with whatever `sql` creates (a hostile store: a view, a trigger...).
void writeStoreWithSql(const std::filesystem::path& file, const std::string& sql);

}  // namespace testing_support
