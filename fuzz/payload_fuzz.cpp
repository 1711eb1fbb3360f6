// Feeds arbitrary bytes to the push payload reader as push-media-service gets them: any crash, sanitizer
// report or content that cannot be printed is a bug.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/json.h"
#include "platform/notifications/apns_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto request = platform::notifications::requestFromPayload(text);
  if (!request) return 0;
  // What the service prints: the user info is the payload itself, so it must print back as JSON.
  const platform::Json out = platform::notifications::notificationContentJson(*request->content);
  const std::string printed = out.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
  if (!platform::parseJson(printed, {.maxDepth = platform::JsonLimits{}.maxDepth + 2})) std::abort();
  return 0;
}
