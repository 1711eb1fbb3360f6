#pragma once

// Every answer the gateway gives a push, as APNs documents it: the reason's name, the HTTP status and what it
// means. One table (apns_answers.cpp) holds them all; the checks name a reason and nothing else.

#include <string_view>

namespace platform::apns_gateway {

enum class ApnsReason {
  badCollapseId,
  badDeviceToken,
  badExpirationDate,
  badMessageId,
  badPriority,
  badTopic,
  deviceTokenNotForTopic,
  duplicateHeaders,
  invalidPushType,
  missingTopic,
  payloadEmpty,
  topicDisallowed,
  missingProviderToken,
  invalidProviderToken,
  expiredProviderToken,
  badPath,
  methodNotAllowed,
  unregistered,
  payloadTooLarge,
  tooManyProviderTokenUpdates,
};

struct ApnsAnswer {
  ApnsReason reason;
  std::string_view name;  // the `reason` APNs sends
  int status;
  std::string_view meaning;
};

const ApnsAnswer& answerFor(ApnsReason reason);

}  // namespace platform::apns_gateway
