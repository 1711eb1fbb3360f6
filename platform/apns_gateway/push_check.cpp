#include "platform/apns_gateway/push_check.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/foundation/apns_limits.h"
#include "platform/foundation/hex.h"

namespace platform::apns_gateway {
namespace {

struct PushType {
  std::string_view name;
  std::string_view topicSuffix;  // what APNs wants after the bundle id
  std::size_t maxPayloadBytes;
  bool onActivityToken;  // sent to a Live Activity's token, not the device's
};

// APNs's push types, each with the topic it is sent on and its payload limit.
constexpr std::array<PushType, 9> kPushTypes = {{
    {"alert", "", kApnsMaxPayloadBytes, false},
    {"background", "", kApnsMaxPayloadBytes, false},
    {"location", ".location-query", kApnsMaxPayloadBytes, false},
    {"voip", ".voip", kApnsMaxVoipPayloadBytes, false},
    {"complication", ".complication", kApnsMaxPayloadBytes, false},
    {"fileprovider", ".pushkit.fileprovider", kApnsMaxPayloadBytes, false},
    {"mdm", "", kApnsMaxPayloadBytes, false},
    {"liveactivity", ".push-type.liveactivity", kApnsMaxPayloadBytes, true},
    {"pushtotalk", ".voip-ptt", kApnsMaxPayloadBytes, false},
}};

// The headers APNs reads; any of them twice is DuplicateHeaders.
constexpr std::array<std::string_view, 7> kSingleHeaders = {
    "authorization",   "apns-push-type",   "apns-topic", "apns-priority",
    "apns-expiration", "apns-collapse-id", "apns-id"};

constexpr std::string_view kPathPrefix = "/3/device/";

const PushType* pushTypeNamed(std::string_view name) {
  for (const PushType& type : kPushTypes) {
    if (type.name == name) return &type;
  }
  return nullptr;
}

std::optional<std::string_view> header(const ProviderRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// 8-4-4-4-12 hex digits, either case.
bool isUuidForm(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !platform::hexDigitValue(text[i])) return false;
  }
  return true;
}

// A bundle id's characters (letters, digits, '.', '-'), as a topic is made of them.
bool isTopicForm(std::string_view text) {
  return !text.empty() && text.size() <= 255 && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
  });
}

std::optional<ApnsReason> topicProblem(std::string_view topic, const PushType& type,
                                       const DeviceRegistry::Found& recipient,
                                       const DeviceRegistry& devices) {
  if (!isTopicForm(topic)) return ApnsReason::badTopic;
  std::string_view bundle = topic;
  for (const PushType& any : kPushTypes) {
    if (!any.topicSuffix.empty() && bundle.ends_with(any.topicSuffix)) {
      bundle.remove_suffix(any.topicSuffix.size());
      break;
    }
  }
  if (!devices.knowsBundle(bundle)) return ApnsReason::topicDisallowed;
  const std::string wanted = recipient.device->bundleId + std::string(type.topicSuffix);
  if (topic != wanted || recipient.activityToken != type.onActivityToken)
    return ApnsReason::deviceTokenNotForTopic;
  return std::nullopt;
}

}  // namespace

std::size_t largestPayloadBytes() {
  std::size_t largest = 0;
  for (const PushType& type : kPushTypes) largest = std::max(largest, type.maxPayloadBytes);
  return largest;
}

PushOutcome checkPush(const ProviderRequest& request, const DeviceRegistry& devices, const ProviderKeys& keys,
                      Date now, const ProviderTokenUse& tokenTaken) {
  PushOutcome outcome;
  auto refuse = [&outcome](ApnsReason reason) {
    outcome.refusal = reason;
    return outcome;
  };
  if (!request.path.starts_with(kPathPrefix)) return refuse(ApnsReason::badPath);
  const std::string_view token = std::string_view(request.path).substr(kPathPrefix.size());
  if (token.find_first_of("/?#") != std::string_view::npos) return refuse(ApnsReason::badPath);
  outcome.token = normalToken(token);
  if (request.method != "POST") return refuse(ApnsReason::methodNotAllowed);
  for (std::string_view name : kSingleHeaders) {
    const auto count = std::count_if(request.headers.begin(), request.headers.end(),
                                     [name](const auto& field) { return field.first == name; });
    if (count > 1) return refuse(ApnsReason::duplicateHeaders);
  }
  outcome.pushType = std::string(header(request, "apns-push-type").value_or("alert"));
  outcome.topic = std::string(header(request, "apns-topic").value_or(""));
  if (const auto id = header(request, "apns-id"); id && isUuidForm(*id)) outcome.apnsId = std::string(*id);

  const std::string_view authorization = header(request, "authorization").value_or("");
  if (auto team = keys.verify(authorization, now); !team) return refuse(team.error());
  if (tokenTaken && !tokenTaken(authorization)) return refuse(ApnsReason::tooManyProviderTokenUpdates);
  if (!isTokenForm(token)) return refuse(ApnsReason::badDeviceToken);
  outcome.recipient = devices.find(token);
  if (!outcome.recipient) return refuse(ApnsReason::badDeviceToken);
  const PushType* type = pushTypeNamed(outcome.pushType);
  if (!type) return refuse(ApnsReason::invalidPushType);
  if (!header(request, "apns-topic")) return refuse(ApnsReason::missingTopic);
  if (const auto problem = topicProblem(outcome.topic, *type, *outcome.recipient, devices))
    return refuse(*problem);
  if (const auto priority = header(request, "apns-priority");
      priority && *priority != "10" && *priority != "5" && *priority != "1")
    return refuse(ApnsReason::badPriority);
  if (const auto expiration = header(request, "apns-expiration"); expiration && !allDigits(*expiration))
    return refuse(ApnsReason::badExpirationDate);
  if (const auto collapse = header(request, "apns-collapse-id");
      collapse && collapse->size() > kMaxCollapseIdBytes)
    return refuse(ApnsReason::badCollapseId);
  if (header(request, "apns-id") && !outcome.apnsId) return refuse(ApnsReason::badMessageId);
  if (request.bodyBytes == 0) return refuse(ApnsReason::payloadEmpty);
  if (request.bodyBytes > type->maxPayloadBytes) return refuse(ApnsReason::payloadTooLarge);
  const RegisteredDevice& device = *outcome.recipient->device;
  if (!outcome.recipient->activityToken && device.unregisteredAtMillis &&
      static_cast<double>(*device.unregisteredAtMillis) / 1000.0 <= now.timeIntervalSince1970())
    return refuse(ApnsReason::unregistered);
  return outcome;
}

}  // namespace platform::apns_gateway
