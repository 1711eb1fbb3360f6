#include "platform/apns_gateway/apns_gateway.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/apns_gateway/push_check.h"
#include "platform/foundation/uuid.h"
#include "platform/host_drawing/activity_push_steps.h"
#include "platform/host_drawing/encode_drawing.h"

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
                         const widgets::WidgetConfiguration& activity, DeliverySettings delivery,
                         AttachmentFolder attachments)
    : devices_(std::move(devices)),
      keys_(std::move(keys)),
      activity_(activity),
      delivery_(std::move(delivery), std::move(attachments)) {}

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
// The routes under a token, by the parts of the path after it.
constexpr std::string_view kPushesRoute = "pushes";
constexpr std::string_view kActivityRoute = "activity";
constexpr std::string_view kActivityPictureRoute = "activity.png";
constexpr std::string_view kNowPictureRoute = "now.png";
constexpr std::string_view kNotificationsRoute = "notifications";
constexpr std::string_view kAttachmentsRoute = "attachments";

http_server::Response refusalAnswer(const host::Refusal& refusal) {
  return http_server::Response::error(400, refusal.message, refusal.key);
}

// The parts of `path` between slashes.
std::vector<std::string_view> partsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool ApnsGateway::draws(std::string_view path) {
  return path.ends_with(".png") || path.find("/attachments/") != std::string_view::npos;
}

void ApnsGateway::connectionClosed(std::uint64_t connection) { tokenUses_.erase(connection); }

http_server::Response ApnsGateway::inspect(const http_server::Request& request) const {
  const std::string_view path = request.path;
  const auto noRoute = [&] {
    return http_server::Response::error(404, "no such route: " + request.path, "path");
  };
  if (!path.starts_with(kTokensPrefix)) return noRoute();
  const std::vector<std::string_view> parts = partsOf(path.substr(kTokensPrefix.size()));
  const std::string_view route = parts.size() >= 2 ? parts[1] : std::string_view();
  const bool attachmentRoute =
      parts.size() == 5 && route == kNotificationsRoute && parts[3] == kAttachmentsRoute && !parts[4].empty();
  const bool known = parts.size() == 2 &&
                     (route == kPushesRoute || route == kActivityRoute || route == kActivityPictureRoute ||
                      route == kNowPictureRoute || route == kNotificationsRoute);
  if (parts[0].empty() || !(known || attachmentRoute)) return noRoute();
  if (request.method != "GET")
    return http_server::Response::error(405, "only GET is answered here", "method");
  const std::string token = normalToken(parts[0]);
  if (!isTokenForm(token)) return http_server::Response::error(400, "not a token: " + token, "token");
  if (route == kActivityRoute) return activityMoment(token, request, Moment::described);
  if (route == kActivityPictureRoute) return activityMoment(token, request, Moment::drawn);
  if (route == kNowPictureRoute) return activityMoment(token, request, Moment::drawnNow);
  if (attachmentRoute) return attachment(token, parts[2], std::string(parts[4]));
  http_server::Response response;
  if (route == kNotificationsRoute) {
    const std::string prefix = std::string(kTokensPrefix) + token + "/" + std::string(kNotificationsRoute);
    response.body =
        Json{{"token", token}, {"notifications", delivery_.notificationsOf(token, prefix)}}.dump(2) + "\n";
    return response;
  }
  Json pushes = Json::array();
  for (const RecordedPush& push : log_.pushesTo(token)) pushes.push_back(recordedPushJson(push));
  response.body =
      Json{{"token", token}, {"pushes", std::move(pushes)}, {"forgotten", log_.forgotten()}}.dump(2) + "\n";
  return response;
}

http_server::Response ApnsGateway::attachment(const std::string& token, std::string_view index,
                                              const std::string& id) const {
  std::size_t position = 0;
  const auto [end, parsed] = std::from_chars(index.data(), index.data() + index.size(), position);
  if (parsed != std::errc() || end != index.data() + index.size())
    return http_server::Response::error(400, "not a notification's index: " + std::string(index), "index");
  const auto kept = delivery_.attachmentOf(token, position, id);
  if (!kept)
    return http_server::Response::error(404, "no attachment " + id + " of notification " + std::string(index),
                                        "attachment");
  auto bytes = delivery_.attachments().read(*kept);
  if (!bytes) return http_server::Response::error(410, bytes.error(), "attachment");
  http_server::Response response;
  response.contentType = kept->contentType;
  response.body.assign(stringView(*bytes));
  return response;
}

http_server::Response ApnsGateway::activityMoment(const std::string& token,
                                                  const http_server::Request& request, Moment moment) const {
  const auto found = devices_.find(token);
  if (!found || !found->activityToken)
    return http_server::Response::error(404, "no device has the Live Activity token " + token, "token");
  const DeviceSettings phone = settingsOf(*found->device).valueOr(deviceSettings());
  const ScopedDeviceSettings device(phone);  // keeps a reference: `phone` outlives it
  // Now is the gateway's clock (--now fixes it), read in the phone's settings.
  Date at = Date::now();
  if (moment != Moment::drawnNow) {
    const auto atText = request.queryValue("at");
    if (!atText) return http_server::Response::error(400, "give the instant: at=T", "at");
    auto parsed = host_drawing::instantFromText(*atText);
    if (!parsed) return refusalAnswer(parsed.error());
    at = *parsed;
  }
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
  if (moment == Moment::described) {
    response.body = host_drawing::activityReplayText(*sequence, {at});
    return response;
  }
  host::RenderOptions options;
  options.kind = activity_.kind();
  options.device = request.queryValue("device").value_or(found->device->device);
  options.presentation = request.queryValue("presentation").value_or("lock-screen");
  options.appearance = request.queryValue("appearance").value_or("");
  const widgets::ActivityMoment shown = sequence->replay.at(at);
  auto layout = host_drawing::drawActivityMoment(activity_, shown, options);
  if (!layout) return refusalAnswer(layout.error());
  if (!*layout) {
    response.status = 204;
    response.headers.emplace_back("X-Nothing-Shown", host_drawing::nothingShownNote(shown));
    return response;
  }
  auto target = host::drawTargetFor(options);
  if (!target) return refusalAnswer(target.error());
  auto png = host_drawing::encodeDrawing(**layout, host::DrawingFormat::png, target->scale);
  if (!png)
    return http_server::Response::error(500, "the moment could not be drawn: " + png.error(), "activity");
  response.contentType = "image/png";
  response.body.assign(stringView(*png));
  return response;
}

}  // namespace platform::apns_gateway
