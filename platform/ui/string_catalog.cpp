#include "platform/ui/string_catalog.h"

#include <array>
#include <set>

#include "platform/foundation/json.h"
#include "platform/foundation/localization.h"

namespace platform::ui {
namespace {

constexpr std::array<std::string_view, 6> kPluralCategories = {"zero", "one", "two", "few", "many", "other"};

// Language names become locale ids: letters, digits, '-' and '_' only ("pt-BR", "zh-Hant", "es-419").
bool isLanguageName(const std::string& name) {
  if (name.empty() || name.size() > 35) return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string quoted(const std::string& text) { return Json(text).dump(); }

// The "value" of a {"stringUnit": {...}} object at `place`.
Result<std::string, std::string> unitValue(const Json& holder, const std::string& place) {
  const auto unit = holder.find("stringUnit");
  if (unit == holder.end() || !unit->is_object()) return Failure{place + ": no stringUnit object"};
  const auto value = unit->find("value");
  if (value == unit->end() || !value->is_string()) return Failure{place + ".stringUnit: no text \"value\""};
  if (const auto state = unit->find("state"); state != unit->end() && !state->is_string())
    return Failure{place + ".stringUnit: \"state\" is not a text"};
  return value->get<std::string>();
}

}  // namespace

Result<StringCatalog, std::string> StringCatalog::parse(std::string_view text) {
  if (text.size() > kMaxBytes) return Failure{std::string("larger than 4 MiB")};
  // Four levels of our own plus the library's own nesting of a unit: a catalogue is shallow.
  auto json = parseJson(text, JsonLimits{16});
  if (!json) return Failure{json.error()};
  if (!json->is_object()) return Failure{std::string("not a JSON object")};
  StringCatalog catalog;
  const auto source = json->find("sourceLanguage");
  if (source == json->end() || !source->is_string() || !isLanguageName(source->get<std::string>()))
    return Failure{std::string("\"sourceLanguage\" is not a language name such as \"en\"")};
  catalog.sourceLanguage_ = source->get<std::string>();
  if (const auto version = json->find("version"); version != json->end() && !version->is_string())
    return Failure{std::string("\"version\" is not a text")};
  const auto strings = json->find("strings");
  if (strings == json->end() || !strings->is_object()) return Failure{std::string("no \"strings\" object")};
  for (const auto& [key, entry] : strings->items()) {
    const std::string place = "strings." + quoted(key);
    if (!entry.is_object()) return Failure{place + ": not an object"};
    const auto localizations = entry.find("localizations");
    if (localizations == entry.end()) continue;  // a key shown as it stands in every language
    if (!localizations->is_object()) return Failure{place + ".localizations: not an object"};
    auto& languages = catalog.strings_[key];
    for (const auto& [language, unit] : localizations->items()) {
      const std::string at = place + ".localizations." + language;
      if (!isLanguageName(language))
        return Failure{place + ".localizations: " + quoted(language) + " is no language"};
      if (!unit.is_object()) return Failure{at + ": not an object"};
      Translation translation;
      if (unit.contains("stringUnit")) {
        auto value = unitValue(unit, at);
        if (!value) return Failure{value.error()};
        translation.value = std::move(*value);
      }
      if (const auto variations = unit.find("variations"); variations != unit.end()) {
        if (!variations->is_object()) return Failure{at + ".variations: not an object"};
        if (const auto plural = variations->find("plural"); plural != variations->end()) {
          if (!plural->is_object()) return Failure{at + ".variations.plural: not an object"};
          for (const auto& [category, variant] : plural->items()) {
            const std::string variantPlace = at + ".variations.plural." + category;
            bool known = false;
            for (std::string_view name : kPluralCategories) known = known || name == category;
            if (!known)
              return Failure{variantPlace + ": not a plural category (zero, one, two, few, many, other)"};
            if (!variant.is_object()) return Failure{variantPlace + ": not an object"};
            auto value = unitValue(variant, variantPlace);
            if (!value) return Failure{value.error()};
            translation.plural[category] = std::move(*value);
          }
        }
      }
      if (translation.value || !translation.plural.empty()) languages[language] = std::move(translation);
    }
  }
  return catalog;
}

std::vector<std::string> StringCatalog::localizations() const {
  std::set<std::string> names{sourceLanguage_};
  for (const auto& [key, languages] : strings_) {
    for (const auto& [language, translation] : languages) names.insert(language);
  }
  return {names.begin(), names.end()};
}

std::optional<std::string> StringCatalog::lookup(const std::string& key, const std::string& localization,
                                                 std::optional<long long> number) const {
  const auto entry = strings_.find(key);
  if (entry == strings_.end()) return std::nullopt;
  const auto found = entry->second.find(localization);
  if (found == entry->second.end()) return std::nullopt;
  const Translation& translation = found->second;
  if (number && !translation.plural.empty()) {
    const auto& plural = translation.plural;
    if (*number == 0 && plural.contains("zero")) return plural.at("zero");
    if (auto variant = plural.find(pluralCategory(localization, *number)); variant != plural.end())
      return variant->second;
    if (auto other = plural.find("other"); other != plural.end()) return other->second;
  }
  if (translation.value) return translation.value;
  // Plural variants only, and none for this number's category nor `other`: untranslated for it.
  return std::nullopt;
}

}  // namespace platform::ui
