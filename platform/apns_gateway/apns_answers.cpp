#include "platform/apns_gateway/apns_answers.h"

#include <array>

#include "platform/foundation/exit_status.h"

namespace platform::apns_gateway {
namespace {

// APNs's documented error reasons, with the status each one comes with.
constexpr std::array<ApnsAnswer, 20> kAnswers = {{
    {ApnsReason::badCollapseId, "BadCollapseId", 400, "the collapse identifier exceeds the maximum size"},
    {ApnsReason::badDeviceToken, "BadDeviceToken", 400, "the device token is invalid"},
    {ApnsReason::badExpirationDate, "BadExpirationDate", 400, "the apns-expiration value is invalid"},
    {ApnsReason::badMessageId, "BadMessageId", 400, "the apns-id value is invalid"},
    {ApnsReason::badPriority, "BadPriority", 400, "the apns-priority value is invalid"},
    {ApnsReason::badTopic, "BadTopic", 400, "the apns-topic value is invalid"},
    {ApnsReason::deviceTokenNotForTopic, "DeviceTokenNotForTopic", 400, "the token does not match the topic"},
    {ApnsReason::duplicateHeaders, "DuplicateHeaders", 400, "one or more headers are repeated"},
    {ApnsReason::invalidPushType, "InvalidPushType", 400, "the apns-push-type value is invalid"},
    {ApnsReason::missingTopic, "MissingTopic", 400, "the apns-topic header is missing"},
    {ApnsReason::payloadEmpty, "PayloadEmpty", 400, "the message payload is empty"},
    {ApnsReason::topicDisallowed, "TopicDisallowed", 400, "pushing to this topic is not allowed"},
    {ApnsReason::missingProviderToken, "MissingProviderToken", 403,
     "no provider token in the authorization header"},
    {ApnsReason::invalidProviderToken, "InvalidProviderToken", 403, "the provider token is not valid"},
    {ApnsReason::expiredProviderToken, "ExpiredProviderToken", 403, "the provider token is stale"},
    {ApnsReason::badPath, "BadPath", 404, "the request contained an invalid :path value"},
    {ApnsReason::methodNotAllowed, "MethodNotAllowed", 405, "the only method allowed is POST"},
    {ApnsReason::unregistered, "Unregistered", 410, "the device token is inactive for the topic"},
    {ApnsReason::payloadTooLarge, "PayloadTooLarge", 413, "the message payload is too large"},
    {ApnsReason::tooManyProviderTokenUpdates, "TooManyProviderTokenUpdates", 429,
     "the provider token is being updated too often"},
}};

}  // namespace

const ApnsAnswer& answerFor(ApnsReason reason) {
  for (const ApnsAnswer& answer : kAnswers) {
    if (answer.reason == reason) return answer;
  }
  throw BuildFault("an APNs reason without an answer");
}

}  // namespace platform::apns_gateway
