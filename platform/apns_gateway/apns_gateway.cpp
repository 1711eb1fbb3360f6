#include "platform/apns_gateway/apns_gateway.h"

#include <openssl/rand.h>

#include <array>

#include "platform/apns_gateway/push_check.h"
#include "platform/foundation/exit_status.h"
#include "platform/host_drawing/activity_push_steps.h"

namespace platform::apns {
namespace {

// A random (version 4) UUID in lower case, as APNs writes the ids it makes. From OpenSSL's generator: the
// foundation's randomUUIDString opens a std::random_device per call, which cost most of a push's time.
std::string newUuid() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw BuildFault("OpenSSL's random generator is not seeded");
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
  return out;
}

// What the phone makes of a delivered liveactivity push: the verdict of `activity-push validate`, or a drop
// when the body is not a payload at all.
Json phoneVerdict(const widgets::WidgetConfiguration& activity, const ProviderRequest& request,
                  const PushOutcome& outcome) {
  auto verdict = host::validateActivityPush(activity, request.body, {outcome.topic, outcome.pushType});
  if (verdict) return widgets::activityPushVerdictJson(*verdict);
  return {{"verdict", "dropped"},
          {"event", nullptr},
          {"problems", Json::array({{{"key", verdict.error().key.empty() ? "payload" : verdict.error().key},
                                     {"effect", "dropped"},
                                     {"reason", verdict.error().message}}})}};
}

}  // namespace

ApnsGateway::ApnsGateway(DeviceRegistry devices, ProviderKeys keys,
                         const widgets::WidgetConfiguration& activity)
    : devices_(std::move(devices)), keys_(std::move(keys)), activity_(activity) {}

H2Response ApnsGateway::answer(const H2Request& incoming) {
  ProviderRequest request{incoming.method, incoming.path, incoming.headers, incoming.body,
                          incoming.bodyBytes};
  const Date now = Date::now();
  const PushOutcome outcome = checkPush(request, devices_, keys_, now);
  RecordedPush record;
  record.token = outcome.token;
  record.apnsId = outcome.apnsId.value_or(newUuid());
  record.pushType = outcome.pushType;
  record.topic = outcome.topic;
  record.receivedAt = now.timeIntervalSince1970();

  H2Response response;
  response.headers.emplace_back("apns-id", record.apnsId);
  if (outcome.refusal) {
    const ApnsAnswer& refusal = answerFor(*outcome.refusal);
    record.status = response.status = refusal.status;
    record.reason = std::string(refusal.name);
    Json body = {{"reason", refusal.name}};
    if (*outcome.refusal == ApnsReason::unregistered)
      body["timestamp"] = *outcome.recipient->device->unregisteredAtMillis;
    response.body = body.dump();
  } else {
    response.headers.emplace_back("apns-unique-id", newUuid());
    if (outcome.pushType == "liveactivity") record.verdict = phoneVerdict(activity_, request, outcome);
  }
  if (!outcome.token.empty()) log_.add(std::move(record));
  return response;
}

http::Response ApnsGateway::inspect(const http::Request& request) const {
  constexpr std::string_view kPrefix = "/v1/tokens/";
  constexpr std::string_view kPushes = "/pushes";
  const std::string_view path = request.path;
  if (!path.starts_with(kPrefix) || !path.ends_with(kPushes) ||
      path.size() <= kPrefix.size() + kPushes.size())
    return http::Response::error(404, "no such route: " + request.path, "path");
  if (request.method != "GET") return http::Response::error(405, "only GET is answered here", "method");
  const std::string token =
      normalToken(path.substr(kPrefix.size(), path.size() - kPrefix.size() - kPushes.size()));
  if (!isTokenForm(token)) return http::Response::error(400, "not a token: " + token, "token");
  Json pushes = Json::array();
  for (const RecordedPush& push : log_.pushesTo(token)) pushes.push_back(recordedPushJson(push));
  http::Response response;
  response.body =
      Json{{"token", token}, {"pushes", std::move(pushes)}, {"forgotten", log_.forgotten()}}.dump(2) + "\n";
  return response;
}

}  // namespace platform::apns
