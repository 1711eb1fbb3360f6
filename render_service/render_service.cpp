#include "render_service/render_service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/drawing/renderer.h"
#include "platform/foundation/build_version.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host/drawing.h"
#include "platform/host_drawing/encode_drawing.h"
#include "platform/host_serve/answer_caching.h"
#include "platform/host_serve/multipart_frames.h"
#include "platform/host_serve/signed_get.h"
#include "platform/ui/bundle.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/remote_image.h"
#include "platform/widgets/activity_push.h"
#include "render_service/activity_push_routes.h"
#include "render_service/preview_route.h"
#include "render_service/service_request.h"

namespace render_service {
namespace {

using namespace platform::widgets;
using platform::http_server::Request;
using platform::http_server::Response;

enum class RouteKind {
  health,
  metrics,
  timeline,
  widgetRender,
  activityRender,
  activityPushes,
  preview,
  none
};

struct Route {
  RouteKind kind = RouteKind::none;
  const platform::widgets::WidgetConfiguration* widget = nullptr;
  std::string label = "other";
  std::string format;  // named by the path: "render.png" (a picture's name, for e-mail clients and CDNs)
};

// "/v1/widgets/KIND/timeline", "/v1/widgets/KIND/render", "/v1/activities/KIND/render" for a KIND of the
// bundle of the right sort; anything else is no route.
Route routeOf(std::string_view path, const std::vector<platform::widgets::WidgetConfiguration>& widgets) {
  if (path == "/healthz") return {RouteKind::health, nullptr, "/healthz", ""};
  if (path == "/metrics") return {RouteKind::metrics, nullptr, "/metrics", ""};
  if (path == "/v1/preview") return {RouteKind::preview, nullptr, "/v1/preview", ""};
  std::vector<std::string_view> parts;
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.size() == 5 && parts[0] == "v1" && parts[1] == "activities" && parts[3] == "pushes" &&
      (parts[4] == "validate" || parts[4] == "replay")) {
    const platform::widgets::WidgetConfiguration* widget = widgetOfKind(widgets, std::string(parts[2]));
    if (!widget || !widget->activity()) return {};
    return {RouteKind::activityPushes, widget,
            "/v1/activities/" + widget->kind() + "/pushes/" + std::string(parts[4]), ""};
  }
  if (parts.size() != 4 || parts[0] != "v1") return {};
  std::string format;
  if (parts[3].starts_with("render.") && platform::host::drawingFormatNamed(parts[3].substr(7))) {
    format = std::string(parts[3].substr(7));
    parts[3] = "render";
  }
  const platform::widgets::WidgetConfiguration* widget = widgetOfKind(widgets, std::string(parts[2]));
  if (!widget) return {};
  const std::string label = "/" + std::string(parts[0]) + "/" + std::string(parts[1]) + "/" + widget->kind() +
                            "/" + std::string(parts[3]);
  if (parts[1] == "widgets" && !widget->activity()) {
    if (parts[3] == "timeline") return {RouteKind::timeline, widget, label, ""};
    if (parts[3] == "render") return {RouteKind::widgetRender, widget, label, format};
  }
  if (parts[1] == "activities" && widget->activity() && parts[3] == "render")
    return {RouteKind::activityRender, widget, label, format};
  return {};
}

platform::http_server::Response jsonResponse(const platform::Json& body) {
  Response response;
  response.body = body.dump(2) + "\n";
  return response;
}

platform::http_server::Response bytesResponse(const platform::Data& bytes, std::string_view contentType) {
  Response response;
  response.contentType = std::string(contentType);
  response.body.assign(platform::stringView(bytes));
  return response;
}

// The query parameters each route reads; any other is a mistake worth naming ("timezone" for "time-zone").
const std::vector<std::string_view>& parametersOf(RouteKind kind) {
  static const std::vector<std::string_view> timeline = {"now", "time-zone", "locale", "languages"};
  static const std::vector<std::string_view> widget = {"now",        "time-zone", "locale", "languages",
                                                       "device",     "scale",     "family", "os-version",
                                                       "appearance", "format"};
  static const std::vector<std::string_view> activity = {
      "now",        "time-zone",  "locale",       "languages", "device", "scale",
      "os-version", "appearance", "presentation", "format",    "frames"};
  static const std::vector<std::string_view> none;
  switch (kind) {
    case RouteKind::timeline:
      return timeline;
    case RouteKind::widgetRender:
      return widget;
    case RouteKind::activityRender:
      return activity;
    default:
      return none;
  }
}

// The command line's drawing options from the query, for `widget`.
platform::Result<platform::host::RenderOptions, platform::http_server::Response> renderOptions(
    const Request& request, const platform::widgets::WidgetConfiguration& widget) {
  auto options = renderOptionsFromQuery(request);
  if (options) options->kind = widget.kind();
  return options;
}

// png (the default), svg, pdf or, where the route offers it, the layout dump.
platform::Result<std::optional<platform::host::DrawingFormat>, platform::http_server::Response>
requestedFormat(const Request& request) {
  const std::string name = request.queryValue("format").value_or("png");
  if (name == "layout") return std::optional<platform::host::DrawingFormat>();
  if (auto format = platform::host::drawingFormatNamed(name))
    return std::optional<platform::host::DrawingFormat>(*format);
  return platform::Failure{badInput("unknown format \"" + name + "\" (png, svg, pdf or layout)", "format")};
}

platform::Result<std::any, platform::http_server::Response> decodedMember(
    const platform::Json& body, const char* key, const platform::host::ActivityDecoder& decode,
    const std::string& what) {
  auto found = body.find(key);
  if (found == body.end()) return platform::Failure{badInput("the body has no " + std::string(key), key)};
  auto decoded = platform::host::decodeActivityValue(decode, *found);
  if (!decoded) return platform::Failure{badInput("the " + what + " do not decode: " + decoded.error(), key)};
  return std::move(decoded).value();
}

platform::Result<int, platform::http_server::Response> frameCount(const Request& request) {
  const auto text = request.queryValue("frames");
  if (!text) return 0;
  int count = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), count);
  if (error != std::errc() || end != text->data() + text->size() || count < 1 || count > kMaxServedFrames) {
    return platform::Failure{
        badInput("frames must be a whole number from 1 to " + std::to_string(kMaxServedFrames), "frames")};
  }
  return count;
}

}  // namespace

RenderService::RenderService(std::vector<platform::widgets::WidgetConfiguration> widgets,
                             std::function<std::string()> metricsText, RenderServiceOptions options)
    : widgets_(std::move(widgets)), metricsText_(std::move(metricsText)), options_(std::move(options)) {
  if (options_.answerCacheBytes > 0)
    cache_ = std::make_unique<platform::host_serve::AnswerCache>(options_.answerCacheBytes);
}

platform::http_server::RouteInfo RenderService::classify(std::string_view, std::string_view path) const {
  const Route route = routeOf(path, widgets_);
  switch (route.kind) {
    case RouteKind::health:
    case RouteKind::metrics:
      // A small body is read so that a wrong method gets its 405, not 413.
      return {route.label, kActivityBodyCap, false};
    case RouteKind::timeline:
    case RouteKind::widgetRender:
    case RouteKind::preview:
      return {route.label, kWidgetBodyCap, true};
    case RouteKind::activityRender:
      return {route.label, kActivityBodyCap, true};
    case RouteKind::activityPushes:
      return {route.label, platform::widgets::kMaxActivityPushFileBytes, true};
    case RouteKind::none:
      break;
  }
  // Read and answered 404 on the network thread; the cap keeps what is read small.
  return {route.label, kActivityBodyCap, false};
}

platform::http_server::Response RenderService::handle(const Request& request) const {
  return handleSent(request, request.method);
}

platform::http_server::Response RenderService::handleSent(const Request& request,
                                                          const std::string& clientMethod) const {
  const Route route = routeOf(request.path, widgets_);
  if (route.kind == RouteKind::none) return Response::error(404, "no such route", "path");
  const bool draws = route.kind == RouteKind::widgetRender || route.kind == RouteKind::activityRender;
  // HEAD as GET: the server sends the headers only, as link previews and CDNs ask.
  if (draws && (request.method == "GET" || request.method == "HEAD") && options_.signingKeys) {
    // Expiry is read against the real clock: a request's `now` only says what to draw.
    auto opened = requestOfSignedGet(request, *options_.signingKeys, std::chrono::system_clock::now());
    if (!opened) return opened.error();
    return handleSent(*opened, clientMethod);
  }
  const bool read = route.kind == RouteKind::health || route.kind == RouteKind::metrics;
  const char* allowed = read ? "GET, HEAD" : (draws && options_.signingKeys ? "GET, HEAD, POST" : "POST");
  if (read ? (request.method != "GET" && request.method != "HEAD") : request.method != "POST") {
    Response response =
        Response::error(405, request.method + " is not allowed here (" + allowed + ")", "method");
    response.headers.emplace_back("Allow", allowed);
    return response;
  }
  if (route.kind == RouteKind::health) {
    Response response;
    response.contentType = "text/plain";
    response.body = "ok\n";
    return response;
  }
  if (route.kind == RouteKind::metrics) {
    Response response;
    response.contentType = "text/plain; version=0.0.4";
    response.body = (metricsText_ ? metricsText_() : "") + serviceMetricsText();
    return response;
  }
  if (route.kind == RouteKind::preview) return answerPreview(widgets_, request);
  if (route.kind == RouteKind::activityPushes)
    return answerActivityPushes(*route.widget, route.label.substr(route.label.rfind('/') + 1), request);
  if (!route.format.empty()) {
    if (request.queryValue("format")) return badInput("the path names the format already", "format");
    Request named = request;
    named.path.resize(named.path.size() - route.format.size() - 1);
    named.query.emplace_back("format", route.format);
    return handleSent(named, clientMethod);
  }
  if (auto problem = queryProblem(request, parametersOf(route.kind))) return *problem;
  // Parsed before the answer cache is asked: the tag is made of the parsed body.
  auto body = jsonObjectBody(request);
  if (!body) return body.error();
  int freshSeconds = platform::host_serve::kActivityMaxAge;
  if (!draws) return answer(request, body, freshSeconds);
  const bool timeFixed =
      !queryParameter(request, "now").empty() || platform::deviceSettings().fixedNow.has_value();
  return answerCaching(
      {request, *body, route.label, timeFixed, options_.fingerprint, clientMethod}, cache_.get(),
      [&] { return answer(request, body, freshSeconds); }, [&] { return freshSeconds; });
}

platform::http_server::Response RenderService::answer(const Request& request,
                                                      const platform::Result<platform::Json, Response>& body,
                                                      int& freshSeconds) const {
  const Route route = routeOf(request.path, widgets_);
  auto settings = deviceSettingsFor(deviceInputsFromQuery(request), platform::deviceSettings());
  if (!settings) return refusalResponse(settings.error());

  // The request's own clock, zone, locale and stored values, on this thread only.
  const platform::ScopedDeviceSettings device(*settings);
  std::map<std::string, platform::DefaultsValue> values;
  if (route.kind != RouteKind::activityRender) {
    std::optional<platform::host_serve::StepTimer> decoding;
    if (route.kind == RouteKind::widgetRender)
      decoding.emplace(steps_, platform::host_serve::DrawingStep::decode);
    auto stored = platform::host::storedValuesFromJson(*body);
    if (!stored) return refusalResponse(stored.error());
    values = std::move(*stored);
  }
  const platform::UserDefaults::ScopedValues store(std::move(values));
  switch (route.kind) {
    case RouteKind::timeline:
      return timeline(*route.widget);
    case RouteKind::widgetRender:
      freshSeconds = secondsToNextEntry(*route.widget);
      return renderWidget(*route.widget, request);
    default: {
      (void)platform::ui::takeRemoteImageRefusal();  // a refusal of an earlier request on this worker is not
                                                     // this one's
      Response response = renderActivity(*route.widget, request, *body);
      if (std::string refusal = platform::ui::takeRemoteImageRefusal(); !refusal.empty())
        response.logFields.emplace_back("cover_refused", std::move(refusal));
      return response;
    }
  }
}

platform::http_server::Response RenderService::drawing(const platform::ui::LayoutResult& layout,
                                                       platform::host::DrawingFormat format,
                                                       double scale) const {
  auto bytes = encodedDrawing(layout, format, scale);
  if (!bytes) return Response::error(500, "the drawing could not be encoded: " + bytes.error(), "format");
  return bytesResponse(*bytes, platform::host::mediaTypeOf(format));
}

platform::Result<platform::Data, std::string> RenderService::encodedDrawing(
    const platform::ui::LayoutResult& layout, platform::host::DrawingFormat format, double scale) const {
  platform::drawing::PngSteps png;
  const auto started = std::chrono::steady_clock::now();
  auto bytes = platform::host_drawing::encodeDrawing(layout, format, scale, &png);
  if (format == platform::host::DrawingFormat::png) {
    steps_.add(platform::host_serve::DrawingStep::draw, png.drawSeconds);
    steps_.add(platform::host_serve::DrawingStep::encode, png.encodeSeconds);
  } else {
    steps_.add(platform::host_serve::DrawingStep::draw,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  return bytes;
}

int RenderService::secondsToNextEntry(const platform::widgets::WidgetConfiguration& widget) const {
  auto answer = platform::host::providerAnswer(widgets_, widget.kind(), "timeline");
  if (!answer) return 0;
  const platform::Date now = platform::Date::now();
  for (const auto& entry : (*answer)["entries"]) {
    const auto date = platform::parseISO8601(entry.value("date", ""), platform::currentTimeZoneId());
    if (date && *date > now)
      return static_cast<int>(
          std::ceil(date->timeIntervalSinceReferenceDate() - now.timeIntervalSinceReferenceDate()));
  }
  return platform::host_serve::kShortMaxAge;
}

std::string RenderService::serviceMetricsText() const {
  // The build a replica runs, as a label set with the constant 1: a rolling upgrade shows in the version.
  std::string out =
      "# HELP widget_host_build_info The build of the running programs.\n"
      "# TYPE widget_host_build_info gauge\n"
      "widget_host_build_info{version=\"" +
      std::string(platform::buildVersion()) + "\",commit=\"" + platform::buildCommit() + "\"} 1\n";
  out += steps_.text("widget_host_");
  if (!cache_) return out;
  const platform::host_serve::AnswerCache::Counts counts = cache_->counts();
  const auto metric = [&](const std::string& name, const char* type, const char* help, std::uint64_t value) {
    out += "# HELP widget_host_answer_cache_" + name + " " + help + "\n";
    out += "# TYPE widget_host_answer_cache_" + name + " " + type + "\n";
    out += "widget_host_answer_cache_" + name + " " + std::to_string(value) + "\n";
  };
  metric("hits_total", "counter", "Drawing answers served from the answer cache.", counts.hits);
  metric("misses_total", "counter", "Cacheable drawing answers not in the answer cache.", counts.misses);
  metric("entries", "gauge", "Answers in the answer cache.", counts.entries);
  metric("bytes", "gauge", "Bytes the answer cache holds.", counts.bytes);
  metric("max_bytes", "gauge", "The answer cache's bound in bytes (--answer-cache-mb).", counts.maxBytes);
  return out;
}

platform::http_server::Response RenderService::timeline(
    const platform::widgets::WidgetConfiguration& widget) const {
  auto answer = platform::host::providerAnswer(widgets_, widget.kind(), "timeline");
  if (!answer) return refusalResponse(answer.error());
  return jsonResponse(*answer);
}

platform::http_server::Response RenderService::renderWidget(
    const platform::widgets::WidgetConfiguration& widget, const Request& request) const {
  auto format = requestedFormat(request);
  if (!format) return format.error();
  auto options = renderOptions(request, widget);
  if (!options) return options.error();
  auto target = drawTargetFor(*options);
  if (!target) return refusalResponse(target.error());
  std::optional<platform::Result<platform::host::WidgetDrawing, platform::host::Refusal>> drawn;
  {
    const platform::host_serve::StepTimer layout(steps_, platform::host_serve::DrawingStep::layout);
    drawn.emplace(drawWidget(widget, *options, *target));
  }
  if (!*drawn) return refusalResponse(drawn->error());
  if (!*format) return jsonResponse(platform::host::widgetLayoutJson(**drawn));
  return drawing((*drawn)->layout, **format, target->scale);
}

platform::http_server::Response RenderService::renderActivity(
    const platform::widgets::WidgetConfiguration& widget, const Request& request,
    const platform::Json& body) const {
  const platform::widgets::ActivityDescription& activity = *widget.activity();
  auto format = requestedFormat(request);
  if (!format) return format.error();
  auto frames = frameCount(request);
  if (!frames) return frames.error();
  auto options = renderOptions(request, widget);
  if (!options) return options.error();
  auto presentation = activityPresentationFor(*options);
  if (!presentation) return refusalResponse(presentation.error());
  auto target = drawTargetFor(*options);
  if (!target) return refusalResponse(target.error());
  std::optional<platform::host_serve::StepTimer> step(std::in_place, steps_,
                                                      platform::host_serve::DrawingStep::decode);
  auto attributes = decodedMember(body, "attributes", activity.decodeAttributes, "attributes");
  if (!attributes) return attributes.error();
  auto state = decodedMember(body, "state", activity.decodeState, "state");
  if (!state) return state.error();
  step.emplace(steps_, platform::host_serve::DrawingStep::layout);
  auto laidOut = drawActivity(activity, *attributes, *state, *presentation, *target);
  if (!laidOut) return refusalResponse(laidOut.error());
  step.reset();

  // As on the command line, a previous state asks for the transition's frames (8 unless `frames` says).
  const bool wantsFrames = *frames > 0 || body.contains("previousState");
  if (!wantsFrames) {
    if (!*format) return jsonResponse(platform::ui::layoutDump(*laidOut));
    return drawing(*laidOut, **format, target->scale);
  }
  if (!body.contains("previousState"))
    return badInput("frames need the previous state: give \"previousState\" in the body", "previousState");
  if (!*format || **format != platform::host::DrawingFormat::png)
    return badInput("frames are drawn as png only", "format");
  const int frameCountAsked = *frames > 0 ? *frames : platform::host::RenderOptions{}.frames;
  if (frameCountAsked * target->scale * target->scale > kMaxServedFrameArea) {
    return badInput("frames × scale² must be at most " +
                        std::to_string(static_cast<int>(kMaxServedFrameArea)) +
                        " (60 frames at scale 3, 8 at scale 8)",
                    "frames");
  }
  auto previous = decodedMember(body, "previousState", activity.decodeState, "previous state");
  if (!previous) return previous.error();
  step.emplace(steps_, platform::host_serve::DrawingStep::layout);
  auto pictures =
      transitionFrames(activity, *attributes, *previous, *laidOut, *presentation, *target, frameCountAsked);
  step.reset();
  if (!pictures) return refusalResponse(pictures.error());
  std::vector<platform::Data> encoded;
  for (const auto& frame : *pictures) {
    auto bytes = encodedDrawing(frame, platform::host::DrawingFormat::png, target->scale);
    if (!bytes) return Response::error(500, "a frame could not be encoded: " + bytes.error(), "frames");
    encoded.push_back(std::move(*bytes));
  }
  return platform::host_serve::multipartFrames(encoded);
}

void RenderService::warmUp() const {
  for (const auto& widget : widgets_) {
    platform::http_server::Request request;
    request.method = "POST";
    if (widget.activity()) {
      // The bundle's demo data, when it has some: the activity's fonts and assets load here, not later.
      const auto demo = platform::ui::Bundle::mainBundlePath() / "demo";
      auto attributes = platform::readWholeFile(demo / "attributes.json", kActivityBodyCap);
      auto state = platform::readWholeFile(demo / "state.json", kActivityBodyCap);
      if (!attributes || !state) continue;
      request.path = "/v1/activities/" + widget.kind() + "/render";
      request.contentType = "application/json";
      request.body = "{\"attributes\":" + std::string(platform::stringView(*attributes)) +
                     ",\"state\":" + std::string(platform::stringView(*state)) + "}";
    } else {
      request.path = "/v1/widgets/" + widget.kind() + "/render";
    }
    handle(request);
  }
  // Each of the bundle's other localizations once: the fallback chain's configuration (made once for the
  // process), this worker's font map over it and Pango's faces for the language's scripts are made here, so
  // that the first request in Arabic or Japanese costs what a later one does.
  const platform::AppLocalizations localizations = platform::ui::Bundle::main()->localizations();
  for (const auto& language : localizations.available) {
    if (language == localizations.development) continue;
    for (const auto& widget : widgets_) {
      if (widget.activity()) continue;
      platform::http_server::Request request;
      request.method = "POST";
      request.path = "/v1/widgets/" + widget.kind() + "/render";
      request.query = {{"languages", language}};
      handle(request);
    }
  }
}

}  // namespace render_service
