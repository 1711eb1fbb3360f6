#include "platform/apns_gateway/apns_gateway.h"

#include <cctype>

#include "platform/apns_gateway/push_check.h"
#include "platform/foundation/uuid.h"
#include "platform/host_drawing/activity_push_steps.h"

namespace platform::apns_gateway {
namespace {

// A random (version 4) UUID in lower case, as APNs writes the ids it makes.
std::string newUuid() {
  std::string id = randomUUIDString();
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

// What the phone makes of a delivered liveactivity push: the verdict of `activity-push validate`, or a drop
// when the body is not a payload at all.
Json phoneVerdict(const widgets::WidgetConfiguration& activity, const ProviderRequest& request,
                  const PushOutcome& outcome) {
  auto verdict =
      host_drawing::validateActivityPush(activity, request.body, {outcome.topic, outcome.pushType});
  if (verdict) return widgets::activityPushVerdictJson(*verdict);
  return {{"verdict", "dropped"},
          {"event", nullptr},
          {"problems", Json::array({{{"key", verdict.error().key.empty() ? "payload" : verdict.error().key},
                                     {"effect", "dropped"},
                                     {"reason", verdict.error().message}}})}};
}

}  // namespace

Result<DeviceSettings, host::Refusal> settingsOf(const RegisteredDevice& device) {
  return host::deviceSettingsFor({"", device.timeZone, device.locale, device.languages}, deviceSettings());
}

ApnsGateway::ApnsGateway(DeviceRegistry devices, ProviderKeys keys,
                         const widgets::WidgetConfiguration& activity, DeliverySettings delivery)
    : devices_(std::move(devices)),
      keys_(std::move(keys)),
      activity_(activity),
      delivery_(std::move(delivery)) {}

H2Response ApnsGateway::answer(const H2Request& incoming) {
  ProviderRequest request{incoming.method, incoming.path, incoming.headers, incoming.body,
                          incoming.bodyBytes};
  const Date now = Date::now();
  const auto tokenTaken = [this, &incoming, now](std::string_view authorization) {
    const auto [use, first] =
        tokenUses_.try_emplace(incoming.connection, TokenUse{std::string(authorization), now});
    if (first || use->second.authorization == authorization) return true;
    if (now.timeIntervalSince1970() - use->second.takenAt.timeIntervalSince1970() <
        kProviderTokenUpdateSeconds)
      return false;
    use->second = {std::string(authorization), now};
    return true;
  };
  const PushOutcome outcome = checkPush(request, devices_, keys_, now, tokenTaken);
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
    if (outcome.pushType == "alert") delivery_.deliver(outcome.token, record.apnsId, request.body);
    if (outcome.pushType == "liveactivity") {
      // The phone reads the payload in its own zone and locale (checked at start), on this thread only.
      const DeviceSettings phone = settingsOf(*outcome.recipient->device).valueOr(deviceSettings());
      const ScopedDeviceSettings device(phone);  // keeps a reference: `phone` outlives it
      record.verdict = phoneVerdict(activity_, request, outcome);
      record.payload = request.body;
    }
  }
  if (!outcome.token.empty()) log_.add(std::move(record));
  return response;
}

namespace {

constexpr std::string_view kTokensPrefix = "/v1/tokens/";
// The routes under a token, by the path's last part.
constexpr std::string_view kPushesRoute = "/pushes";
constexpr std::string_view kActivityRoute = "/activity";
constexpr std::string_view kActivityPictureRoute = "/activity.png";
constexpr std::string_view kNotificationsRoute = "/notifications";

http_server::Response refusalAnswer(const host::Refusal& refusal) {
  return http_server::Response::error(400, refusal.message, refusal.key);
}

}  // namespace

bool ApnsGateway::draws(std::string_view path) { return path.ends_with(kActivityPictureRoute); }

void ApnsGateway::connectionClosed(std::uint64_t connection) { tokenUses_.erase(connection); }

http_server::Response ApnsGateway::inspect(const http_server::Request& request) const {
  const std::string_view path = request.path;
  std::string_view route;
  for (std::string_view candidate :
       {kPushesRoute, kActivityRoute, kActivityPictureRoute, kNotificationsRoute}) {
    if (path.ends_with(candidate)) route = candidate;
  }
  if (!path.starts_with(kTokensPrefix) || route.empty() || path.size() <= kTokensPrefix.size() + route.size())
    return http_server::Response::error(404, "no such route: " + request.path, "path");
  if (request.method != "GET")
    return http_server::Response::error(405, "only GET is answered here", "method");
  const std::string token =
      normalToken(path.substr(kTokensPrefix.size(), path.size() - kTokensPrefix.size() - route.size()));
  if (!isTokenForm(token)) return http_server::Response::error(400, "not a token: " + token, "token");
  if (route == kActivityRoute || route == kActivityPictureRoute)
    return activityMoment(token, request, route == kActivityPictureRoute);
  if (route == kNotificationsRoute) {
    http_server::Response response;
    response.body =
        Json{{"token", token}, {"notifications", delivery_.notificationsOf(token)}}.dump(2) + "\n";
    return response;
  }
  Json pushes = Json::array();
  for (const RecordedPush& push : log_.pushesTo(token)) pushes.push_back(recordedPushJson(push));
  http_server::Response response;
  response.body =
      Json{{"token", token}, {"pushes", std::move(pushes)}, {"forgotten", log_.forgotten()}}.dump(2) + "\n";
  return response;
}

http_server::Response ApnsGateway::activityMoment(const std::string& token,
                                                  const http_server::Request& request, bool drawn) const {
  const auto found = devices_.find(token);
  if (!found || !found->activityToken)
    return http_server::Response::error(404, "no device has the Live Activity token " + token, "token");
  const DeviceSettings phone = settingsOf(*found->device).valueOr(deviceSettings());
  const ScopedDeviceSettings device(phone);  // keeps a reference: `phone` outlives it
  const auto atText = request.queryValue("at");
  if (!atText) return http_server::Response::error(400, "give the instant: at=T", "at");
  auto at = host_drawing::instantFromText(*atText);
  if (!at) return refusalAnswer(at.error());
  // The pushes the gateway delivered to the activity, arriving when they reached the gateway.
  std::vector<std::string> payloads;
  std::vector<Date> arrivals;
  for (const RecordedPush& push : log_.pushesTo(token)) {
    if (push.status != 200 || push.pushType != "liveactivity") continue;
    payloads.push_back(push.payload);
    arrivals.push_back(Date::unixTimestamp(push.receivedAt));
  }
  auto sequence = host_drawing::replayActivityPushes(activity_, payloads, arrivals);
  if (!sequence) return refusalAnswer(sequence.error());
  http_server::Response response;
  if (!drawn) {
    response.body = host_drawing::activityReplayText(*sequence, {*at});
    return response;
  }
  host::RenderOptions options;
  options.kind = activity_.kind();
  options.device = request.queryValue("device").value_or(found->device->device);
  options.presentation = request.queryValue("presentation").value_or("lock-screen");
  options.appearance = request.queryValue("appearance").value_or("");
  const widgets::ActivityMoment moment = sequence->replay.at(*at);
  auto layout = host_drawing::drawActivityMoment(activity_, moment, options);
  if (!layout) return refusalAnswer(layout.error());
  if (!*layout) {
    response.status = 204;
    response.headers.emplace_back("X-Nothing-Shown", host_drawing::nothingShownNote(moment));
    return response;
  }
  auto target = host::drawTargetFor(options);
  if (!target) return refusalAnswer(target.error());
  auto png = host::encodeDrawing(**layout, host::DrawingFormat::png, target->scale);
  if (!png)
    return http_server::Response::error(500, "the moment could not be drawn: " + png.error(), "activity");
  response.contentType = "image/png";
  response.body.assign(stringView(*png));
  return response;
}

}  // namespace platform::apns_gateway
