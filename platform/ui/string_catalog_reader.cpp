#include "platform/ui/string_catalog_reader.h"

#include <simdjson.h>

#include "platform/foundation/json.h"

namespace platform::ui {
namespace {

namespace od = simdjson::ondemand;

std::string jsonQuoted(std::string_view text) { return Json(std::string(text)).dump(); }

// Walks the outline of a catalogue with simdjson's on-demand reader: a language's entry that is not kept
// is never looked into, so a large catalogue costs a structural scan (gigabytes a second), not a tree of
// every language. A kept entry is small and read as a tree by the project's JSON library.
class OutlineReader {
 public:
  OutlineReader(const std::string& text,
                const std::function<bool(const std::string&, const std::string&)>& keep,
                const CatalogueEntry& entry)
      : text_(text), keep_(keep), entry_(entry) {}

  Result<CatalogueOutline, std::string> read() {
    static_assert(kCatalogueReadPadding >= simdjson::SIMDJSON_PADDING);
    simdjson::padded_string copy;
    simdjson::padded_string_view padded(text_.data(), text_.size(), text_.capacity());
    if (text_.capacity() - text_.size() < simdjson::SIMDJSON_PADDING) {
      copy = simdjson::padded_string(text_.data(), text_.size());
      padded = copy;
    }
    od::parser parser;
    od::document document;
    if (parser.iterate(padded).get(document)) return Failure{std::string("not JSON")};
    od::object root;
    od::json_type rootType;
    if (document.type().get(rootType)) return notJson(document);
    if (rootType != od::json_type::object) return Failure{std::string("not a JSON object")};
    if (document.get_object().get(root)) return notJson(document);
    bool sawStrings = false;
    for (auto field : root) {
      std::string_view name;
      if (field.unescaped_key().get(name)) return notJson(document);
      od::value value = field.value();
      if (name == "sourceLanguage") {
        std::string_view source;
        if (value.get_string().get(source) || !isLanguageName(std::string(source)))
          return Failure{std::string("\"sourceLanguage\" is not a language name such as \"en\"")};
        outline_.sourceLanguage = source;
        outline_.sourceBeforeStrings = !sawStrings;
      } else if (name == "version") {
        if (od::json_type type; value.type().get(type) || type != od::json_type::string)
          return Failure{std::string("\"version\" is not a text")};
      } else if (name == "strings") {
        od::object strings;
        if (od::json_type type; value.type().get(type) || type != od::json_type::object)
          return Failure{std::string("no \"strings\" object")};
        if (value.get_object().get(strings)) return notJson(document);
        sawStrings = true;
        if (auto read = readStrings(strings); !read) return Failure{read.error()};
      }
    }
    // Anything but white space after the root object.
    if (const char* at = nullptr; !document.current_location().get(at) && at) return notJson(document);
    if (outline_.sourceLanguage.empty())
      return Failure{std::string("\"sourceLanguage\" is not a language name such as \"en\"")};
    if (!sawStrings) return Failure{std::string("no \"strings\" object")};
    return std::move(outline_);
  }

 private:
  Result<void, std::string> readStrings(od::object& strings) {
    for (auto field : strings) {
      std::string_view key;
      if (field.unescaped_key().get(key)) return Failure{std::string("not JSON")};
      const std::string place = "strings." + jsonQuoted(key);
      od::value value = field.value();
      od::object entry;
      if (od::json_type type; value.type().get(type) || type != od::json_type::object)
        return Failure{place + ": not an object"};
      if (value.get_object().get(entry)) return Failure{std::string("not JSON")};
      for (auto member : entry) {
        std::string_view name;
        if (member.unescaped_key().get(name)) return Failure{std::string("not JSON")};
        if (name != "localizations") continue;  // a comment, an extraction state: read past
        od::value localizations = member.value();
        od::object languages;
        if (od::json_type type; localizations.type().get(type) || type != od::json_type::object)
          return Failure{place + ".localizations: not an object"};
        if (localizations.get_object().get(languages)) return Failure{std::string("not JSON")};
        if (auto read = readLanguages(std::string(key), place, languages); !read) return read;
      }
    }
    return {};
  }

  Result<void, std::string> readLanguages(const std::string& key, const std::string& place,
                                          od::object& languages) {
    for (auto field : languages) {
      std::string_view name;
      if (field.unescaped_key().get(name)) return Failure{std::string("not JSON")};
      const std::string language(name);
      if (!isLanguageName(language))
        return Failure{place + ".localizations: " + jsonQuoted(language) + " is no language"};
      od::value value = field.value();
      if (od::json_type type; value.type().get(type) || type != od::json_type::object)
        return Failure{place + ".localizations." + language + ": not an object"};
      outline_.languages.insert(language);
      if (!keep_(language, outline_.sourceLanguage)) continue;  // skipped unseen by the next field
      od::object object;
      std::string_view raw;
      if (value.get_object().get(object) || object.raw_json().get(raw))
        return Failure{std::string("not JSON")};
      // A catalogue is shallow: its own levels and a few of variations and substitutions in an entry.
      auto tree = parseJson(raw, JsonLimits{12});
      if (!tree) return Failure{place + ".localizations." + language + ": " + tree.error()};
      if (auto added = entry_(key, language, std::move(*tree)); !added) return added;
    }
    return {};
  }

  // simdjson says only that the text is no JSON: the project's parser, on this rare path, says where.
  Failure<std::string> notJson(od::document& /*document*/) {
    auto parsed = parseJson(text_);
    return Failure{parsed ? std::string("not JSON") : parsed.error()};
  }

  const std::string& text_;
  const std::function<bool(const std::string&, const std::string&)>& keep_;
  const CatalogueEntry& entry_;
  CatalogueOutline outline_;
};

}  // namespace

bool isLanguageName(const std::string& name) {
  if (name.empty() || name.size() > 35) return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

Result<CatalogueOutline, std::string> readCatalogue(
    const std::string& text, const std::function<bool(const std::string&, const std::string&)>& keep,
    const CatalogueEntry& entry) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    return Failure{"not JSON: a NUL byte at offset " + std::to_string(nul)};
  return OutlineReader(text, keep, entry).read();
}

}  // namespace platform::ui
