#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/json_fwd.h"
#include "platform/foundation/result.h"

namespace platform::ui {

// What a String Catalog declares besides its entries.
struct CatalogueOutline {
  std::string sourceLanguage;
  std::set<std::string> languages;   // every language some key has an entry for
  bool sourceBeforeStrings = false;  // "sourceLanguage" came first, as the platform's tools write it
};

// Streams a catalogue once (the library's SAX reader), checking its outline: a JSON object with a
// "sourceLanguage" language name, an optional text "version", and "strings" → KEY → {"localizations" →
// LANGUAGE → object}. Each entry of a language `keep` takes (given the language and the source language
// read so far) is handed to `entry` as a tree; the others are only scanned. The first failure, with its
// place, ends it.
using CatalogueEntry = std::function<Result<void, std::string>(const std::string& key,
                                                               const std::string& language, Json&& entry)>;
// Bytes the reader may read past the end of `text` (simdjson's padding): a text whose string holds as many
// spare bytes of capacity is read in place, any other is copied first.
inline constexpr std::size_t kCatalogueReadPadding = 64;
Result<CatalogueOutline, std::string> readCatalogue(
    const std::string& text, const std::function<bool(const std::string&, const std::string&)>& keep,
    const CatalogueEntry& entry);

// True for a name that can become a locale id: letters, digits, '-' and '_' ("pt-BR", "zh-Hant", "es-419").
bool isLanguageName(const std::string& name);

}  // namespace platform::ui
