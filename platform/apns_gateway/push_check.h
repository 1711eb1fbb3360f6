#pragma once

// One provider request checked as APNs checks it, from the method to the payload: the answer's reason when it
// is refused, or the push as accepted. The order of the checks is APNs's observable one: path and method,
// repeated headers, the provider token, the device token, the headers, the payload.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/apns_gateway/apns_answers.h"
#include "platform/apns_gateway/device_registry.h"
#include "platform/apns_gateway/provider_tokens.h"
#include "platform/foundation/date.h"

namespace platform::apns_gateway {

// The longest apns-collapse-id APNs takes.
inline constexpr std::size_t kMaxCollapseIdBytes = 64;
// APNs takes a new provider token on a connection at most once every 20 minutes.
inline constexpr double kProviderTokenUpdateSeconds = 20 * 60;

struct ProviderRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, as HTTP/2 sends them
  std::string body;                                          // at most bodyBytes of it are kept
  std::size_t bodyBytes = 0;                                 // as received
};

// The largest payload of any push type: a request body past it is not kept in full.
std::size_t largestPayloadBytes();

struct PushOutcome {
  std::optional<ApnsReason> refusal;  // none: accepted (200)
  std::string token;                  // from the path, lower-case; empty when the path has none
  std::string pushType;               // as sent, or "alert" when absent
  std::string topic;
  std::optional<std::string> apnsId;  // as sent, when it was valid
  std::optional<DeviceRegistry::Found> recipient;
};

// Whether the connection may take this provider token (the `authorization` value): APNs refuses a token that
// replaces the connection's previous one sooner than kProviderTokenUpdateSeconds after the last change.
using ProviderTokenUse = std::function<bool(std::string_view authorization)>;

PushOutcome checkPush(const ProviderRequest& request, const DeviceRegistry& devices, const ProviderKeys& keys,
                      Date now, const ProviderTokenUse& tokenTaken = nullptr);

}  // namespace platform::apns_gateway
