#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/json_fwd.h"
#include "platform/foundation/result.h"

namespace platform::ui {

// A String Catalog (`Localizable.xcstrings`), the JSON the platform's tools compile into string tables:
//   {"sourceLanguage": "en", "version": "1.0", "strings": {KEY: {"localizations": {LANGUAGE: TRANSLATION}}}}
// where a translation (and each variant of it) is {"stringUnit": {"state": ..., "value": TEXT}} or
// {"variations": {"plural": {CATEGORY: ...}}} or {"variations": {"device": {"iphone" ...: ...}}}, the two
// kinds nested either way, and a translation may carry "substitutions": {NAME: {"argNum": N,
// "formatSpecifier": "lld", "variations": {"plural": ...}}} that its text names as "%#@NAME@". A unit in
// state "new" with an empty value is not compiled: that variant counts as untranslated. What the tools would
// not compile (an unknown variation kind, a substitution with no argument, a name no substitution answers)
// is refused with its place. Comments and extraction states are read past.
//
// A catalogue is read a language at a time: the outline (its languages) and the languages asked for; the
// entries of every other language are skipped as the text streams past, never kept.
class StringCatalog {
 public:
  // Largest catalogue read: large apps ship a few megabytes of strings in dozens of languages.
  static constexpr std::size_t kMaxBytes = 4 << 20;

  // The languages whose entries are kept; all when empty.
  using LanguageFilter = std::function<bool(const std::string&)>;

  // Reads a catalogue's outline and the entries of the languages `keep` takes; the error names the place
  // ("strings.\"Day\".localizations.de: ...").
  static Result<StringCatalog, std::string> parse(const std::string& text, const LanguageFilter& keep = {});
  // Reads the entries of `language` from the same `text` as well; no-op when they are read already.
  Result<void, std::string> load(const std::string& text, const std::string& language);
  bool hasLoaded(const std::string& language) const { return loaded_.contains(language); }

  const std::string& sourceLanguage() const { return sourceLanguage_; }
  // The languages any key is translated into, and the source language, sorted.
  std::vector<std::string> localizations() const;

  // The format `key` has in `localization` on a device of `idiom` ("iphone", "ipad", ...), for `arguments`:
  // variations chosen (a plural by its number's CLDR category in that language, a `zero` variant first for
  // 0, else `other`; a device by the idiom, else `other`), each substitution replaced by its variant for
  // its own argument, every specifier left numbered ("%1$lld") for formatString. None when the catalogue
  // has no such key or no translation of it for these arguments.
  std::optional<std::string> lookup(const std::string& key, const std::string& localization,
                                    std::span<const std::int64_t> arguments, std::string_view idiom) const;

  // One translation or variant of one: a unit's text, or cases of one variation kind, or both.
  struct Variants {
    std::optional<std::string> value;
    std::string kind;  // "plural", "device", or empty
    std::map<std::string, Variants> cases;
  };
  struct Substitution {
    int argument = 1;                           // 1-based
    std::string conversion;                     // "lld", "d", "@", ...
    std::map<std::string, std::string> plural;  // category → text with "%arg"
  };
  struct Translation {
    Variants text;
    std::map<std::string, Substitution> substitutions;
  };

 private:
  // Reads one language's entry of `key` as the tools would compile it.
  Result<void, std::string> add(const std::string& key, const std::string& language, const Json& entry);

  std::string sourceLanguage_;
  std::set<std::string> languages_;
  std::set<std::string> loaded_;
  std::map<std::string, std::map<std::string, Translation>> strings_;  // key → language → translation
};

}  // namespace platform::ui
