#include "render_service/activity_push_routes.h"

#include <array>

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

constexpr std::array<std::string_view, 6> kValidateParameters = {"now",       "time-zone", "locale",
                                                                 "languages", "topic",     "push-type"};
constexpr std::array<std::string_view, 12> kReplayParameters = {
    "now",    "time-zone", "locale",     "languages",  "at",      "presentation",
    "format", "device",    "os-version", "appearance", "arrival", "scale"};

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
  const std::string format = request.queryValue("format").value_or("png");
  const auto drawingFormat = platform::host::drawingFormatNamed(format);
  if (!drawingFormat && format != "layout")
    return Response::error(400, "unknown format \"" + format + "\" (png, svg, pdf or layout)", "format");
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
  if (!drawingFormat) return textResponse(platform::host_drawing::activityMomentLayoutText(**drawn, moment));
  auto target = drawTargetFor(*options);
  if (!target) return refusalResponse(target.error());
  auto bytes = platform::host_drawing::encodeDrawing(**drawn, *drawingFormat, target->scale);
  if (!bytes) return Response::error(500, "the drawing could not be encoded: " + bytes.error(), "format");
  Response response;
  response.contentType = std::string(platform::host::mediaTypeOf(*drawingFormat));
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

}  // namespace

platform::http_server::Response answerActivityPushes(const platform::widgets::WidgetConfiguration& widget,
                                                     std::string_view action, const Request& request) {
  const bool validating = action == "validate";
  constexpr std::array<std::string_view, 2> kRepeatable = {"at", "arrival"};
  auto problem = validating ? queryProblem(request, kValidateParameters)
                            : queryProblem(request, kReplayParameters, kRepeatable);
  if (problem) return *problem;
  if (!request.body.empty() && !declaresJsonBody(request))
    return Response::error(415, "the body must be application/json", "content-type");
  auto settings = deviceSettingsFor(deviceInputsFromQuery(request), platform::deviceSettings());
  if (!settings) return refusalResponse(settings.error());
  // The request's own clock, zone and locale, on this thread only.
  const platform::ScopedDeviceSettings device(*settings);
  return validating ? validate(widget, request) : replay(widget, request);
}

}  // namespace render_service
