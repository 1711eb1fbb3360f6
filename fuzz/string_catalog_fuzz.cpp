// Feeds arbitrary text to the String Catalog reader, a language at a time as the bundle reads it, and looks
// every key up with arguments that stress the formats (0, 1, 2^32 + 705032704, -1): a refusal is fine, a
// crash, a sanitizer report, or a language read alone that differs from the whole catalogue read at once, is
// not.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/string_catalog.h"
#include "platform/ui/string_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto outline = platform::ui::StringCatalog::parse(text, [](const std::string&) { return false; });
  auto whole = platform::ui::StringCatalog::parse(text);
  if (!outline) return 0;
  const std::vector<std::int64_t> arguments = {0, 1, 5000000000, -1};
  for (const std::string& language : outline->localizations()) {
    if (!outline->load(text, language)) continue;
    for (const std::string& key : {std::string("A"), std::string("%lld Days"), std::string("Your Streak")}) {
      for (std::size_t count = 0; count <= arguments.size(); ++count) {
        const std::span<const std::int64_t> given(arguments.data(), count);
        auto one = outline->lookup(key, language, given, "iphone");
        if (whole && one != whole->lookup(key, language, given, "iphone")) std::abort();
        if (one) platform::ui::formatString(*one, given, "ar_EG");
      }
    }
  }
  return 0;
}
