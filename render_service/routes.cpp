#include "render_service/routes.h"

#include <algorithm>

#include "platform/host/drawing.h"
#include "platform/widgets/activity_push.h"
#include "render_service/render_service.h"

namespace render_service {
namespace {

constexpr std::string_view kRead[] = {"GET", "HEAD"};
constexpr std::string_view kPost[] = {"POST"};
// The methods a signed URL is fetched with: HEAD as GET, as link previews and CDNs ask.
constexpr std::string_view kSignedGet[] = {"GET", "HEAD"};

// The query parameters of each route beside the device's; any other is a mistake worth naming ("timezone"
// for "time-zone").
constexpr std::string_view kWidgetRender[] = {"family", "format"};
constexpr std::string_view kActivityRender[] = {"presentation", "format", "frames"};
constexpr std::string_view kPushValidation[] = {"topic", "push-type"};
constexpr std::string_view kPushReplay[] = {"at", "arrival", "presentation", "format"};
constexpr std::string_view kPushReplayRepeats[] = {"at", "arrival"};
constexpr std::string_view kPreview[] = {"devices", "appearances", "format"};

constexpr std::string_view kFormatSuffix = "{.format}";

// "/v1/preview" as {"v1", "preview"}; the leading slash is the path's, not a segment's.
std::vector<std::string_view> segmentsOf(std::string_view path) {
  std::vector<std::string_view> segments;
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

// The route of `row` for the path's `segments`, when they match its pattern.
std::optional<Route> matched(const RouteRow& row, const std::vector<std::string_view>& segments,
                             const std::vector<platform::widgets::WidgetConfiguration>& widgets) {
  const std::vector<std::string_view> pattern = segmentsOf(row.path);
  if (pattern.size() != segments.size()) return std::nullopt;
  Route route{&row, nullptr, "", ""};
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::string_view expected = pattern[i];
    std::string_view given = segments[i];
    if (expected == "{widget}" || expected == "{activity}") {
      const platform::widgets::WidgetConfiguration* widget = widgetOfKind(widgets, std::string(given));
      if (!widget || (widget->activity() != nullptr) != (expected == "{activity}")) return std::nullopt;
      route.widget = widget;
      route.label += "/" + widget->kind();
      continue;
    }
    std::string_view stem = expected;
    if (stem.ends_with(kFormatSuffix)) {
      stem.remove_suffix(kFormatSuffix.size());
      const std::string_view named = given.substr(std::min(stem.size() + 1, given.size()));
      if (given.size() > stem.size() && given.starts_with(stem) && given[stem.size()] == '.' &&
          platform::host::drawingFormatNamed(named)) {
        route.format = std::string(named);
        given = stem;
      }
    }
    if (given != stem) return std::nullopt;
    route.label += "/" + std::string(stem);
  }
  return route;
}

}  // namespace

// The rows in the order they are matched, each with what it answers. The body caps: a Live Activity's data
// for its render, a push file for the push routes (a replay's array is measured payload by payload), a
// widget's stored values for the widget routes and the preview; the health and metrics routes read a small
// body so that a wrong method gets its 405, not 413.
std::span<const RouteRow> routeTable() {
  using Self = RenderService;
  using Reach = DeviceReach;
  static constexpr RouteRow kRoutes[] = {
      // "ok"
      {"/healthz", kRead, false, kActivityBodyCap, false, std::nullopt, &Self::answerHealth},
      // Prometheus text: the server's metrics, the drawing steps', the answer cache's and the build's
      {"/metrics", kRead, false, kActivityBodyCap, false, std::nullopt, &Self::answerMetrics},
      // The timeline JSON of `widget-host timeline KIND`
      {"/v1/widgets/{widget}/timeline", kPost, false, kWidgetBodyCap, true,
       RouteParameters{Reach::clock, {}, {}}, &Self::answerTimeline},
      // ?family=&format=png|svg|pdf|layout: the picture or the layout dump
      {"/v1/widgets/{widget}/render{.format}", kPost, true, kWidgetBodyCap, true,
       RouteParameters{Reach::device, kWidgetRender, {}}, &Self::answerWidgetRender},
      // ?presentation=&format=&frames=N: a Live Activity presentation, or the N frames of its transition as
      // multipart/mixed PNG parts
      {"/v1/activities/{activity}/render{.format}", kPost, true, kActivityBodyCap, true,
       RouteParameters{Reach::device, kActivityRender, {}}, &Self::answerActivityRender},
      // ?topic=&push-type=: the verdict on one push payload (activity_push_routes.h)
      {"/v1/activities/{activity}/pushes/validate", kPost, false,
       platform::widgets::kMaxActivityPushFileBytes, true, RouteParameters{Reach::clock, kPushValidation, {}},
       &Self::answerPushValidation},
      // ?at=T[&at=T...]: the replay of an array of payloads, or one moment of it drawn
      // (activity_push_routes.h)
      {"/v1/activities/{activity}/pushes/replay", kPost, false, platform::widgets::kMaxActivityPushFileBytes,
       true, RouteParameters{Reach::device, kPushReplay, kPushReplayRepeats}, &Self::answerPushReplay},
      // ?devices=&languages=&appearances=&format=zip|manifest: the preview matrix as a zip archive or its
      // manifest (preview_route.h)
      {"/v1/preview", kPost, false, kWidgetBodyCap, true, RouteParameters{Reach::picture, kPreview, {}},
       &Self::answerPreviewMatrix},
  };
  return kRoutes;
}

std::optional<Route> routeOf(std::string_view path,
                             const std::vector<platform::widgets::WidgetConfiguration>& widgets) {
  if (!path.starts_with('/')) return std::nullopt;
  const std::vector<std::string_view> segments = segmentsOf(path);
  for (const RouteRow& row : routeTable()) {
    if (auto route = matched(row, segments, widgets)) return route;
  }
  return std::nullopt;
}

platform::http_server::RouteInfo routeInfoOf(const std::optional<Route>& route) {
  if (!route) return {"other", kActivityBodyCap, false};
  return {route->label, route->row->maxBodyBytes, route->row->onWorker};
}

bool allowsMethod(const RouteRow& row, std::string_view method) {
  return std::find(row.methods.begin(), row.methods.end(), method) != row.methods.end();
}

bool isSignedGet(const RouteRow& row, std::string_view method, bool signedGets) {
  return row.signedGet && signedGets &&
         std::find(std::begin(kSignedGet), std::end(kSignedGet), method) != std::end(kSignedGet);
}

std::string allowHeader(const RouteRow& row, bool signedGets) {
  std::string allowed;
  const auto add = [&](std::span<const std::string_view> methods) {
    for (const std::string_view method : methods)
      allowed += (allowed.empty() ? "" : ", ") + std::string(method);
  };
  if (row.signedGet && signedGets) add(kSignedGet);
  add(row.methods);
  return allowed;
}

}  // namespace render_service
