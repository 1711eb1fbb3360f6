/*
 * Answers two HTTP actions on activity pushes: validating one push body, and replaying a list of
 * payloads to report or draw the activity at given instants. answerActivityPushes is the way in:
 * it checks the query against the action's parameter table, then the body's media type, then puts
 * the request's device settings in force while validate or replay runs. A replay that asks for a
 * picture hands its one moment to drawMoment, which picks the output format. The first check that
 * fails ends the request with its error response.
 */
#include "platform/host/activity_push_routes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/unicode.h"
#include "platform/host/activity_push_steps.h"

namespace platform::host {
namespace {

using namespace widgets;
using http::Request;
using http::Response;

// queryProblem refuses a name that is not in the action's table, so a parameter that validate or
// replay starts to read has to be added here as well. The first four names of both tables feed
// deviceSettingsFor.
constexpr std::array<std::string_view, 6> kValidateParameters = {"now",       "time-zone", "locale",
                                                                 "languages", "topic",     "push-type"};
constexpr std::array<std::string_view, 10> kReplayParameters = {
    "now",          "time-zone", "locale", "languages", "at",
    "presentation", "format",    "device", "scale",     "os-version"};

// A usage refusal is the caller's mistake and becomes 400; another status, such as kExitFailure
// from a provider that did not complete, becomes 500.
Response refusal(const Refusal& refusal) {
  return Response::error(refusal.status == kExitUsage ? 400 : 500, refusal.message, refusal.key);
}

Response textResponse(std::string text) {
  Response response;
  response.body = std::move(text);
  return response;
}

// The query as the other routes take it: each parameter known and given once ("at" may repeat), its name and
// value UTF-8 text without NUL, the value not empty.
template <std::size_t N>
std::optional<Response> queryProblem(const Request& request, const std::array<std::string_view, N>& known) {
  for (std::size_t i = 0; i < request.query.size(); ++i) {
    const auto& [name, value] = request.query[i];
    if (!isValidUtf8(name)) return Response::error(400, "a parameter's name is not UTF-8 text", name);
    if (std::find(known.begin(), known.end(), name) == known.end())
      return Response::error(400, "unknown parameter \"" + name + "\"", name);
    // Only earlier parameters are compared, so the second use of a name is the one refused. For
    // "at" the loop ends at once.
    for (std::size_t j = 0; j < i && name != "at"; ++j) {
      if (request.query[j].first == name)
        return Response::error(400, name + " is given more than once", name);
    }
    if (!isValidUtf8(value)) return Response::error(400, "the value of " + name + " is not UTF-8 text", name);
    if (value.find('\0') != std::string::npos)
      return Response::error(400, "the value of " + name + " holds a NUL", name);
    // With empty values refused here, an empty text from value_or("") further on can only mean
    // that the parameter was absent.
    if (value.empty()) return Response::error(400, name + " has an empty value", name);
  }
  return std::nullopt;
}

bool isJsonBody(const Request& request) {
  // Drops parameters, then blanks, then case: "Application/JSON ; charset=utf-8" becomes
  // "application/json". Without a semicolon find gives npos and substr keeps the whole text.
  std::string type = request.contentType.substr(0, request.contentType.find(';'));
  type.erase(0, type.find_first_not_of(" \t"));
  type.erase(type.find_last_not_of(" \t") + 1);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char may hold.
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type == "application/json";
}

Response validate(const WidgetConfiguration& widget, const Request& request) {
  auto verdict = validateActivityPush(widget, request.body,
                                      {request.queryValue("topic"), request.queryValue("push-type")});
  if (!verdict) return refusal(verdict.error());
  return textResponse(activityPushVerdictText(*verdict));
}

// The command line's drawing options from the query.
Result<RenderOptions, Response> drawingOptions(const Request& request) {
  RenderOptions options;
  // Empty device and version texts make drawTargetFor keep its defaults, while an absent
  // presentation keeps the default of RenderOptions.
  options.device = request.queryValue("device").value_or("");
  options.systemVersion = request.queryValue("os-version").value_or("");
  if (auto presentation = request.queryValue("presentation")) options.presentation = *presentation;
  if (auto scale = request.queryValue("scale")) {
    double value = 0;
    const auto [end, error] = std::from_chars(scale->data(), scale->data() + scale->size(), value);
    // from_chars stops at the first character it cannot use, so "2x" reads as 2 with the end not
    // reached and is refused. The range is left to drawTargetFor.
    if (error != std::errc() || end != scale->data() + scale->size())
      return Failure{Response::error(400, "--scale \"" + *scale + "\" is not a number", "scale")};
    options.scale = value;
  }
  return options;
}

Response drawMoment(const WidgetConfiguration& widget, const ActivityMoment& moment, const Request& request) {
  const std::string format = request.queryValue("format").value_or("png");
  const auto drawingFormat = drawingFormatNamed(format);
  // "layout" is accepted though it is no drawing format; from here on an empty drawingFormat means
  // the layout text is wanted.
  if (!drawingFormat && format != "layout")
    return Response::error(400, "unknown format \"" + format + "\" (png, svg, pdf or layout)", "format");
  auto options = drawingOptions(request);
  if (!options) return options.error();
  auto drawn = drawActivityMoment(widget, moment, *options);
  if (!drawn) return refusal(drawn.error());
  // Two levels: a failed result was refused above, while an empty one means the activity shows
  // nothing at this moment. A 204 carries no body, so the note travels in a header.
  if (!*drawn) {
    Response response;
    response.status = 204;
    response.headers.emplace_back("X-Nothing-Shown", nothingShownNote(moment));
    return response;
  }
  if (!drawingFormat) return textResponse(activityMomentLayoutText(**drawn, moment));
  // Resolved for its scale: the query may name none, and then the device's own applies.
  auto target = drawTargetFor(*options);
  auto bytes = target ? encodeDrawing(**drawn, *drawingFormat, target->scale) : std::nullopt;
  if (!bytes) return Response::error(500, "the drawing could not be encoded", "format");
  Response response;
  response.contentType = std::string(mediaTypeOf(*drawingFormat));
  response.body.assign(stringView(*bytes));
  return response;
}

Response replay(const WidgetConfiguration& widget, const Request& request) {
  auto body = parseJson(request.body);
  if (!body || !body->is_array())
    return Response::error(400, "the body must be a JSON array of payloads", "body");
  std::vector<std::string> payloads;
  for (const Json& payload : *body) payloads.push_back(payload.dump());
  std::vector<Date> instants;
  // Read from the query itself rather than by name, so that each repeated "at" is kept, in the
  // order given.
  for (const auto& [name, value] : request.query) {
    if (name != "at") continue;
    auto instant = instantFromText(value);
    if (!instant) return refusal(instant.error());
    instants.push_back(*instant);
  }
  if (instants.empty()) return Response::error(400, "give at least one instant: at=T", "at");
  // Either parameter alone asks for a picture: format=svg draws the default presentation, and a
  // presentation without a format gives a PNG. A device or scale alone still gives the text
  // report.
  const bool draws = request.queryValue("presentation") || request.queryValue("format");
  if (draws && instants.size() != 1)
    return Response::error(400, "a drawing shows one moment: give exactly one at", "at");
  auto sequence = replayActivityPushes(widget, payloads);
  if (!sequence) return refusal(sequence.error());
  if (!draws) return textResponse(activityReplayText(*sequence, instants));
  return drawMoment(widget, sequence->replay.at(instants.front()), request);
}

}  // namespace

Response answerActivityPushes(const WidgetConfiguration& widget, std::string_view action,
                              const Request& request) {
  // An action other than "validate" is handled as a replay, so the caller must pass only actions
  // meant for this function.
  const bool validating = action == "validate";
  auto problem =
      validating ? queryProblem(request, kValidateParameters) : queryProblem(request, kReplayParameters);
  if (problem) return *problem;
  if (!request.body.empty() && !isJsonBody(request))
    return Response::error(415, "the body must be application/json", "content-type");
  auto settings = deviceSettingsFor(
      {request.queryValue("now").value_or(""), request.queryValue("time-zone").value_or(""),
       request.queryValue("locale").value_or(""), request.queryValue("languages").value_or("")},
      deviceSettings());
  if (!settings) return refusal(settings.error());
  // The request's own clock, zone and locale, on this thread only.
  const ScopedDeviceSettings device(*settings);
  // The response is built before `device` goes out of scope, so the whole action runs under the
  // request's settings.
  return validating ? validate(widget, request) : replay(widget, request);
}

}  // namespace platform::host
