#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"

namespace platform::ui {

// A String Catalog (`Localizable.xcstrings`), the JSON the platform's tools compile into string tables:
//   {"sourceLanguage": "en", "version": "1.0", "strings": {KEY: {"localizations": {LANGUAGE:
//     {"stringUnit": {"state": "translated", "value": TEXT}}
//     or {"variations": {"plural": {"zero"|"one"|"two"|"few"|"many"|"other": {"stringUnit": ...}}}}}}}}
// Comments, extraction states and device variations are read past; a language with neither a string unit
// nor plural variants counts as untranslated.
class StringCatalog {
 public:
  // Largest catalogue read: a few hundred keys in a few dozen languages is well under a megabyte.
  static constexpr std::size_t kMaxBytes = 4 << 20;

  // Reads a catalogue; the error names the place ("strings.\"Day\".localizations.de: ...").
  static Result<StringCatalog, std::string> parse(std::string_view text);

  const std::string& sourceLanguage() const { return sourceLanguage_; }
  // The languages any key is translated into, and the source language, sorted.
  std::vector<std::string> localizations() const;

  // The text of `key` in `localization`: with a number, the plural variant of the number's CLDR category in
  // that language (a `zero` variant wins for 0, as the platform does), else `other`, else the plain unit.
  // None when the catalogue has no such key or no translation of it into that language.
  std::optional<std::string> lookup(const std::string& key, const std::string& localization,
                                    std::optional<long long> number) const;

 private:
  struct Translation {
    std::optional<std::string> value;
    std::map<std::string, std::string> plural;  // category → text
  };
  std::string sourceLanguage_;
  std::map<std::string, std::map<std::string, Translation>> strings_;  // key → language → text
};

}  // namespace platform::ui
