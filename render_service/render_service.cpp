#include "render_service/render_service.h"

#include <chrono>
#include <map>

#include "platform/foundation/build_version.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host_serve/answer_caching.h"
#include "platform/host_serve/signed_get.h"
#include "platform/ui/bundle.h"
#include "platform/ui/remote_image.h"
#include "render_service/activity_push_routes.h"
#include "render_service/preview_route.h"
#include "render_service/service_request.h"

namespace render_service {

using namespace platform::widgets;
using platform::http_server::Request;
using platform::http_server::Response;

RenderService::RenderService(std::vector<platform::widgets::WidgetConfiguration> widgets,
                             std::function<std::string()> metricsText, RenderServiceOptions options)
    : widgets_(std::move(widgets)), metricsText_(std::move(metricsText)), options_(std::move(options)) {
  if (options_.answerCacheBytes > 0)
    cache_ = std::make_unique<platform::host_serve::AnswerCache>(options_.answerCacheBytes);
}

platform::http_server::RouteInfo RenderService::classify(std::string_view, std::string_view path) const {
  return routeInfoOf(routeOf(path, widgets_));
}

Response RenderService::handle(const Request& request) const {
  const auto route = routeOf(request.path, widgets_);
  if (!route) return Response::error(404, "no such route", "path");
  if (isSignedGet(*route->row, request.method, options_.signingKeys.has_value())) {
    // Expiry is read against the real clock: a request's `now` only says what to draw.
    auto opened = platform::host_serve::requestOfSignedGet(request, *options_.signingKeys,
                                                           std::chrono::system_clock::now());
    if (!opened) return opened.error();
    return answerRoute(*route, *opened, request.method);
  }
  return answerRoute(*route, request, request.method);
}

Response RenderService::answerRoute(const Route& route, const Request& request,
                                    const std::string& clientMethod) const {
  const RouteRow& row = *route.row;
  if (!allowsMethod(row, request.method)) {
    const std::string allowed = allowHeader(row, options_.signingKeys.has_value());
    Response response =
        Response::error(405, request.method + " is not allowed here (" + allowed + ")", "method");
    response.headers.emplace_back("Allow", allowed);
    return response;
  }
  // A format the path names is answered as the parameter: `render.png` and `render?format=png` are one
  // answer, with one entity tag (made of the parameters).
  std::optional<Request> named;
  if (!route.format.empty()) {
    if (request.queryValue("format")) return badInput("the path names the format already", "format");
    named.emplace(request).query.emplace_back("format", route.format);
  }
  const Request& asked = named ? *named : request;
  if (row.query) {
    if (auto problem = queryProblem(asked, *row.query)) return *problem;
  }
  return (this->*row.answer)(route, asked, clientMethod);
}

Response RenderService::answerHealth(const Route&, const Request&, const std::string&) const {
  Response response;
  response.contentType = "text/plain";
  response.body = "ok\n";
  return response;
}

Response RenderService::answerMetrics(const Route&, const Request&, const std::string&) const {
  Response response;
  response.contentType = "text/plain; version=0.0.4";
  response.body = (metricsText_ ? metricsText_() : "") + serviceMetricsText();
  return response;
}

Response RenderService::answerTimeline(const Route& route, const Request& request, const std::string&) const {
  auto body = jsonObjectBody(request);
  if (!body) return body.error();
  return onRequestDevice(request, &*body, /*timed=*/false, [&] { return timeline(*route.widget); });
}

Response RenderService::answerWidgetRender(const Route& route, const Request& request,
                                           const std::string& clientMethod) const {
  int freshSeconds = platform::host_serve::kActivityMaxAge;
  const auto draw = [&](const platform::Json& body) {
    return onRequestDevice(request, &body, /*timed=*/true, [&] {
      freshSeconds = secondsToNextEntry(*route.widget);
      return renderWidget(*route.widget, request);
    });
  };
  return cachedDrawing(route, request, clientMethod, draw, [&] { return freshSeconds; });
}

Response RenderService::answerActivityRender(const Route& route, const Request& request,
                                             const std::string& clientMethod) const {
  const auto draw = [&](const platform::Json& body) {
    return onRequestDevice(request, nullptr, /*timed=*/false, [&] {
      (void)platform::ui::takeRemoteImageRefusal();  // a refusal of an earlier request on this worker is not
                                                     // this one's
      Response response = renderActivity(*route.widget, request, body);
      if (std::string refusal = platform::ui::takeRemoteImageRefusal(); !refusal.empty())
        response.logFields.emplace_back("cover_refused", std::move(refusal));
      return response;
    });
  };
  return cachedDrawing(route, request, clientMethod, draw,
                       [] { return platform::host_serve::kActivityMaxAge; });
}

Response RenderService::answerPushValidation(const Route& route, const Request& request,
                                             const std::string&) const {
  return answerActivityPushValidation(*route.widget, request);
}

Response RenderService::answerPushReplay(const Route& route, const Request& request,
                                         const std::string&) const {
  return answerActivityPushReplay(*route.widget, request);
}

Response RenderService::answerPreviewMatrix(const Route&, const Request& request, const std::string&) const {
  return answerPreview(widgets_, request);
}

Response RenderService::onRequestDevice(const Request& request, const platform::Json* stored, bool timed,
                                        const std::function<Response()>& answer) const {
  auto settings =
      platform::host::deviceSettingsFor(deviceInputsFromQuery(request), platform::deviceSettings());
  if (!settings) return refusalResponse(settings.error());
  // The request's own clock, zone, locale and stored values, on this thread only.
  const platform::ScopedDeviceSettings device(*settings);
  std::map<std::string, platform::DefaultsValue> values;
  if (stored) {
    std::optional<platform::host_serve::StepTimer> decoding;
    if (timed) decoding.emplace(steps_, platform::host_serve::DrawingStep::decode);
    auto decoded = platform::host::storedValuesFromJson(*stored);
    if (!decoded) return refusalResponse(decoded.error());
    values = std::move(*decoded);
  }
  const platform::UserDefaults::ScopedValues store(std::move(values));
  return answer();
}

Response RenderService::cachedDrawing(const Route& route, const Request& request,
                                      const std::string& clientMethod,
                                      const std::function<Response(const platform::Json& body)>& draw,
                                      const std::function<int()>& freshSeconds) const {
  // Parsed before the answer cache is asked: the tag is made of the parsed body.
  auto body = jsonObjectBody(request);
  if (!body) return body.error();
  const bool timeFixed =
      !deviceInputsFromQuery(request).now.empty() || platform::deviceSettings().fixedNow.has_value();
  return platform::host_serve::answerCaching(
      {request, *body, route.label, timeFixed, options_.fingerprint, clientMethod}, cache_.get(),
      [&] { return draw(*body); }, freshSeconds);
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
  // Each of the bundle's other localizations, in the locale its language is most used in (ar: ar_EG): the
  // fallback chain's configuration (made once for the process), this worker's font map over it and Pango's
  // fontsets, which it keys by language tag, are made here, so that the first request in Arabic or Japanese
  // costs what a later one does. The map grows with each language's families and a grown map makes its
  // fontsets anew, so the second pass draws every language on the map the first pass ended with.
  const platform::AppLocalizations localizations = platform::ui::Bundle::main()->localizations();
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& language : localizations.available) {
      if (language == localizations.development) continue;
      for (const auto& widget : widgets_) {
        if (widget.activity()) continue;
        platform::http_server::Request request;
        request.method = "POST";
        request.path = "/v1/widgets/" + widget.kind() + "/render";
        request.query = {{"languages", language}, {"locale", platform::likelyLocaleId(language)}};
        handle(request);
      }
    }
  }
}

}  // namespace render_service
