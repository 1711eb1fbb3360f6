#include "platform/ui/string_catalog.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/foundation/json.h"
#include "platform/foundation/localization.h"
#include "platform/ui/string_catalog_reader.h"
#include "platform/ui/string_format.h"

namespace platform::ui {
namespace {

constexpr std::array<std::string_view, 6> kPluralCategories = {"zero", "one", "two", "few", "many", "other"};
// The device idioms a string can vary by, as the platform's tools write them.
constexpr std::array<std::string_view, 8> kDevices = {"iphone",     "ipad",    "ipod",   "mac",
                                                      "applewatch", "appletv", "vision", "other"};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& names, const std::string& name) {
  for (std::string_view known : names) {
    if (known == name) return true;
  }
  return false;
}

template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::string_view name : names) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

std::string quoted(const std::string& text) { return Json(text).dump(); }

// The text of a {"stringUnit": {...}} member at `place`; none for a unit the tools do not compile (state
// "new" with an empty value).
Result<std::optional<std::string>, std::string> unitValue(const Json& unit, const std::string& place) {
  if (!unit.is_object()) return Failure{place + ": no stringUnit object"};
  const auto value = unit.find("value");
  if (value == unit.end() || !value->is_string()) return Failure{place + ".stringUnit: no text \"value\""};
  const auto state = unit.find("state");
  if (state != unit.end() && !state->is_string())
    return Failure{place + ".stringUnit: \"state\" is not a text"};
  if (state != unit.end() && *state == "new" && value->get_ref<const std::string&>().empty())
    return std::optional<std::string>();
  return std::optional<std::string>(value->get<std::string>());
}

// A translation or a variant of one at `place`: its unit and its variations, a kind not nested in itself.
Result<StringCatalog::Variants, std::string> readVariants(const Json& holder, const std::string& place,
                                                          const std::string& outerKinds) {
  if (!holder.is_object()) return Failure{place + ": not an object"};
  StringCatalog::Variants variants;
  if (const auto unit = holder.find("stringUnit"); unit != holder.end()) {
    auto value = unitValue(*unit, place);
    if (!value) return Failure{value.error()};
    variants.value = std::move(*value);
  }
  const auto variations = holder.find("variations");
  if (variations == holder.end()) return variants;
  if (!variations->is_object()) return Failure{place + ".variations: not an object"};
  if (variations->size() > 1) return Failure{place + ".variations: one kind at each level, plural or device"};
  for (const auto& [kind, cases] : variations->items()) {
    const std::string at = place + ".variations." + kind;
    if (kind != "plural" && kind != "device")
      return Failure{place + ".variations: " + quoted(kind) + " is not a variation kind (plural, device)"};
    if (outerKinds.find(kind) != std::string::npos)
      return Failure{at + ": inside a variation of the same kind"};
    if (!cases.is_object()) return Failure{at + ": not an object"};
    variants.kind = kind;
    for (const auto& [name, variant] : cases.items()) {
      const bool known = kind == "plural" ? isOneOf(kPluralCategories, name) : isOneOf(kDevices, name);
      if (!known) {
        return Failure{at + "." + name + ": not a " + (kind == "plural" ? "plural category (" : "device (") +
                       (kind == "plural" ? listed(kPluralCategories) : listed(kDevices)) + ")"};
      }
      auto inner = readVariants(variant, at + "." + name, outerKinds + " " + kind);
      if (!inner) return Failure{inner.error()};
      // A variant with nothing compiled is absent: the lookup falls back as for a missing one.
      if (inner->value || !inner->cases.empty()) variants.cases[name] = std::move(*inner);
    }
  }
  return variants;
}

Result<StringCatalog::Substitution, std::string> readSubstitution(const Json& json,
                                                                  const std::string& place) {
  if (!json.is_object()) return Failure{place + ": not an object"};
  StringCatalog::Substitution substitution;
  const auto argument = json.find("argNum");
  if (argument == json.end() || !argument->is_number_integer() || *argument < 1 || *argument > 64)
    return Failure{place + ": no \"argNum\" naming the argument it counts (1, 2, ...)"};
  substitution.argument = argument->get<int>();
  const auto specifier = json.find("formatSpecifier");
  // Any conversion compiles ("f" for a measurement); this formatter writes the integer ones
  // (string_format.h).
  if (specifier == json.end() || !specifier->is_string() || specifier->get_ref<const std::string&>().empty())
    return Failure{place + ": no \"formatSpecifier\" (lld, d, @, ...)"};
  substitution.conversion = specifier->get<std::string>();
  const auto variations = json.find("variations");
  if (variations == json.end() || !variations->is_object() || variations->size() != 1 ||
      !variations->contains("plural") || !(*variations)["plural"].is_object())
    return Failure{place + ": no \"variations\" with \"plural\" only"};
  for (const auto& [category, variant] : (*variations)["plural"].items()) {
    const std::string at = place + ".variations.plural." + category;
    if (!isOneOf(kPluralCategories, category))
      return Failure{at + ": not a plural category (" + listed(kPluralCategories) + ")"};
    if (!variant.is_object() || !variant.contains("stringUnit"))
      return Failure{at + ": no stringUnit object"};
    auto value = unitValue(variant["stringUnit"], at);
    if (!value) return Failure{value.error()};
    if (*value) substitution.plural[category] = std::move(**value);
  }
  return substitution;
}

// Every "%#@name@" in the translation's texts names one of its substitutions.
Result<void, std::string> checkNames(const StringCatalog::Variants& variants,
                                     const StringCatalog::Translation& translation,
                                     const std::string& place) {
  if (variants.value) {
    for (const FormatToken& token : formatTokens(*variants.value)) {
      if (token.kind == FormatToken::Kind::substitution &&
          !translation.substitutions.contains(std::string(token.name)))
        return Failure{place + ": \"" + std::string(token.text) + "\" names no substitution"};
    }
  }
  for (const auto& [name, inner] : variants.cases) {
    auto checked = checkNames(inner, translation, place + ".variations." + variants.kind + "." + name);
    if (!checked) return checked;
  }
  return {};
}

// The case of a plural for `number` in `language`: a `zero` case for 0 whatever CLDR says, else the
// number's category, else `other`.
template <class Cases>
auto pluralCase(const Cases& cases, const std::string& language, long long number) {
  if (number == 0) {
    if (auto zero = cases.find("zero"); zero != cases.end()) return zero;
  }
  if (auto found = cases.find(pluralCategory(language, number)); found != cases.end()) return found;
  return cases.find("other");
}

// The plural number an argument stands for, as its conversion reads it.
long long pluralNumber(std::int64_t argument, std::string_view conversion) {
  const ConvertedArgument value = convertArgument(argument, conversion);
  if (!value.isUnsigned) return value.signedValue;
  // Beyond long long every language's category is the one of a large whole number.
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
  return static_cast<long long>(std::min(value.unsignedValue, kLargest));
}

// The text `variants` give for the arguments and the device.
const std::string* chosen(const StringCatalog::Variants& variants, const std::string& language,
                          std::span<const std::int64_t> arguments, std::string_view idiom) {
  auto found = variants.cases.end();
  if (variants.kind == "plural" && !arguments.empty()) {
    found = pluralCase(variants.cases, language, arguments[0]);
  } else if (variants.kind == "device") {
    found = variants.cases.find(std::string(idiom));
    if (found == variants.cases.end()) found = variants.cases.find("other");
  }
  if (found != variants.cases.end()) {
    if (const std::string* inner = chosen(found->second, language, arguments, idiom)) return inner;
  }
  return variants.value ? &*variants.value : nullptr;
}

// A specifier numbered for its argument: "%lld" taking the 2nd argument becomes "%2$lld".
std::string numbered(int position, std::string_view conversion) {
  return "%" + std::to_string(position) + "$" + std::string(conversion);
}

}  // namespace

Result<StringCatalog, std::string> StringCatalog::parse(const std::string& text, const LanguageFilter& keep) {
  if (text.size() > kMaxBytes) return Failure{std::string("larger than 4 MiB")};
  StringCatalog catalog;
  // The source language is one like the others: a device that runs another never shows its entries.
  const auto kept = [&](const std::string& language, const std::string&) { return !keep || keep(language); };
  const auto add = [&](const std::string& key, const std::string& language, Json&& entry) {
    return catalog.add(key, language, entry);
  };
  auto outline = readCatalogue(text, kept, add);
  if (!outline) return Failure{outline.error()};
  catalog.sourceLanguage_ = outline->sourceLanguage;
  catalog.languages_ = std::move(outline->languages);
  for (const std::string& language : catalog.languages_) {
    if (kept(language, catalog.sourceLanguage_)) catalog.loaded_.insert(language);
  }
  return catalog;
}

Result<void, std::string> StringCatalog::load(const std::string& text, const std::string& language) {
  if (!languages_.contains(language)) loaded_.insert(language);
  if (loaded_.contains(language)) return {};
  const auto kept = [&](const std::string& name, const std::string&) { return name == language; };
  const auto add = [&](const std::string& key, const std::string& name, Json&& entry) {
    return this->add(key, name, entry);
  };
  auto outline = readCatalogue(text, kept, add);
  if (!outline) return Failure{outline.error()};
  loaded_.insert(language);
  return {};
}

Result<void, std::string> StringCatalog::add(const std::string& key, const std::string& language,
                                             const Json& entry) {
  const std::string place = "strings." + quoted(key) + ".localizations." + language;
  Translation translation;
  auto text = readVariants(entry, place, "");
  if (!text) return Failure{text.error()};
  translation.text = std::move(*text);
  if (const auto substitutions = entry.find("substitutions"); substitutions != entry.end()) {
    if (!substitutions->is_object()) return Failure{place + ".substitutions: not an object"};
    for (const auto& [name, json] : substitutions->items()) {
      auto substitution = readSubstitution(json, place + ".substitutions." + name);
      if (!substitution) return Failure{substitution.error()};
      translation.substitutions[name] = std::move(*substitution);
    }
  }
  if (auto names = checkNames(translation.text, translation, place); !names) return names;
  strings_[key][language] = std::move(translation);
  return {};
}

std::vector<std::string> StringCatalog::localizations() const {
  std::set<std::string> names = languages_;
  names.insert(sourceLanguage_);
  return {names.begin(), names.end()};
}

std::optional<std::string> StringCatalog::lookup(const std::string& key, const std::string& localization,
                                                 std::span<const std::int64_t> arguments,
                                                 std::string_view idiom) const {
  const auto entry = strings_.find(key);
  if (entry == strings_.end()) return std::nullopt;
  const auto found = entry->second.find(localization);
  if (found == entry->second.end()) return std::nullopt;
  const Translation& translation = found->second;
  const std::string* text = chosen(translation.text, localization, arguments, idiom);
  if (!text) return std::nullopt;
  if (arguments.empty()) return *text;
  // Every specifier numbered, so that a substitution's text may stand anywhere: a specifier without a
  // number takes the next argument, and so does a substitution without one (Foundation reads it so).
  std::string format;
  int next = 0;
  for (const FormatToken& token : formatTokens(*text)) {
    if (token.kind == FormatToken::Kind::argument) {
      format += numbered(token.position > 0 ? token.position : ++next, token.conversion);
    } else if (token.kind == FormatToken::Kind::substitution) {
      if (token.position == 0) ++next;
      const Substitution& substitution = translation.substitutions.at(std::string(token.name));
      const auto index = static_cast<std::size_t>(substitution.argument - 1);
      // An argument the code did not pass: the variant for many, its specifier left as typed.
      const long long number =
          index < arguments.size() ? pluralNumber(arguments[index], substitution.conversion) : 2;
      const auto variant = pluralCase(substitution.plural, localization, number);
      if (variant == substitution.plural.end()) return std::nullopt;
      for (const FormatToken& inner : formatTokens(variant->second)) {
        // The variant writes its argument as "%arg", or (older files) as a specifier of its own.
        if (inner.kind == FormatToken::Kind::argPlaceholder ||
            (inner.kind == FormatToken::Kind::argument && inner.position == 0)) {
          format += numbered(substitution.argument, substitution.conversion);
        } else {
          format += inner.text;
        }
      }
    } else {
      format += token.text;
    }
  }
  return format;
}

}  // namespace platform::ui
