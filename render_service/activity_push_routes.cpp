#include "render_service/activity_push_routes.h"

#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/host_drawing/activity_push_steps.h"
#include "platform/host_drawing/encode_drawing.h"
#include "render_service/service_request.h"

namespace render_service {
namespace {

using namespace platform::widgets;
using platform::http_server::Request;
using platform::http_server::Response;

platform::http_server::Response textResponse(std::string text) {
  Response response;
  response.body = std::move(text);
  return response;
}

platform::http_server::Response validate(const platform::widgets::WidgetConfiguration& widget,
                                         const Request& request) {
  auto verdict = platform::host_drawing::validateActivityPush(
      widget, request.body, {request.queryValue("topic"), request.queryValue("push-type")});
  if (!verdict) return refusalResponse(verdict.error());
  return textResponse(platform::host_drawing::activityPushVerdictText(*verdict));
}

platform::http_server::Response drawMoment(const platform::widgets::WidgetConfiguration& widget,
                                           const platform::widgets::ActivityMoment& moment,
                                           const Request& request) {
  const auto drawingFormat = requestedFormat(request);
  if (!drawingFormat) return drawingFormat.error();
  auto options = renderOptionsFromQuery(request);
  if (!options) return options.error();
  auto drawn = platform::host_drawing::drawActivityMoment(widget, moment, *options);
  if (!drawn) return refusalResponse(drawn.error());
  if (!*drawn) {
    Response response;
    response.status = 204;
    response.headers.emplace_back("X-Nothing-Shown", platform::host_drawing::nothingShownNote(moment));
    return response;
  }
  if (!*drawingFormat) return textResponse(platform::host_drawing::activityMomentLayoutText(**drawn, moment));
  auto target = drawTargetFor(*options);
  if (!target) return refusalResponse(target.error());
  auto bytes = platform::host_drawing::encodeDrawing(**drawn, **drawingFormat, target->scale);
  if (!bytes) return Response::error(500, "the drawing could not be encoded: " + bytes.error(), "format");
  Response response;
  response.contentType = std::string(platform::host::mediaTypeOf(**drawingFormat));
  response.body.assign(platform::stringView(*bytes));
  return response;
}

platform::http_server::Response replay(const platform::widgets::WidgetConfiguration& widget,
                                       const Request& request) {
  auto body = platform::parseJson(request.body);
  if (!body || !body->is_array())
    return Response::error(400, "the body must be a JSON array of payloads", "body");
  std::vector<std::string> payloads;
  for (const platform::Json& payload : *body) payloads.push_back(payload.dump());
  std::vector<platform::Date> instants, arrivals;
  for (const auto& [name, value] : request.query) {
    if (name != "at" && name != "arrival") continue;
    auto instant = platform::host_drawing::instantFromText(value, name);
    if (!instant) return refusalResponse(instant.error());
    (name == "at" ? instants : arrivals).push_back(*instant);
  }
  if (instants.empty()) return Response::error(400, "give at least one instant: at=T", "at");
  const bool draws = request.queryValue("presentation") || request.queryValue("format");
  if (draws && instants.size() != 1)
    return Response::error(400, "a drawing shows one moment: give exactly one at", "at");
  auto sequence = platform::host_drawing::replayActivityPushes(widget, payloads, arrivals);
  if (!sequence) return refusalResponse(sequence.error());
  if (!draws) return textResponse(platform::host_drawing::activityReplayText(*sequence, instants));
  return drawMoment(widget, sequence->replay.at(instants.front()), request);
}

// The body's media type checked, `answer` with the request's own clock, zone and locale, on this thread only.
Response onRequestDevice(const Request& request,
                         Response (*answer)(const WidgetConfiguration&, const Request&),
                         const WidgetConfiguration& widget) {
  if (!request.body.empty() && !declaresJsonBody(request))
    return Response::error(415, "the body must be application/json", "content-type");
  auto settings = deviceSettingsFor(deviceInputsFromQuery(request), platform::deviceSettings());
  if (!settings) return refusalResponse(settings.error());
  const platform::ScopedDeviceSettings device(*settings);
  return answer(widget, request);
}

}  // namespace

Response answerActivityPushValidation(const WidgetConfiguration& widget, const Request& request) {
  return onRequestDevice(request, validate, widget);
}

Response answerActivityPushReplay(const WidgetConfiguration& widget, const Request& request) {
  return onRequestDevice(request, replay, widget);
}

}  // namespace render_service
