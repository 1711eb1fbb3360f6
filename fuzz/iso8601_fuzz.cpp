// Feeds arbitrary text to the ISO 8601 reader as --now gets it. Whatever it reads must print as a text that
// reads back to the same printed instant (printing keeps milliseconds).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/iso8601.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string zone : {"UTC", "America/New_York", "Pacific/Apia"}) {
    const auto date = platform::parseISO8601(text, zone);
    if (!date) continue;
    const std::string printed = platform::formatISO8601(*date, zone);
    const auto again = platform::parseISO8601(printed, zone);
    if (!again || platform::formatISO8601(*again, zone) != printed) std::abort();
  }
  return 0;
}
