#pragma once

// The routes of `widget-host serve`: every presentation of the bundle's widgets over HTTP, answered through
// the same steps as the command line (drawing.h), so the same inputs give the same bytes.
//
//   GET  /healthz                          "ok"
//   GET  /metrics                          Prometheus text
//   POST /v1/widgets/KIND/timeline         the timeline JSON of `widget-host timeline KIND`
//   POST /v1/widgets/KIND/render           ?family=&format=png|svg|pdf|layout: the picture or the layout dump
//   POST /v1/activities/KIND/render        ?presentation=&format=&frames=N: a Live Activity presentation, or
//                                          the N frames of its transition as multipart/mixed PNG parts
//   POST /v1/activities/KIND/pushes/...     validate, replay: Live Activity pushes (activity_push_routes.h)
//   POST /v1/preview                       ?devices=&languages=&appearances=&format=zip|manifest: the preview
//                                          matrix as a zip archive or its manifest (preview_route.h)
//   GET  of both render routes             the same, from a signed URL (signed_get.h), when keys are set;
//                                          HEAD too; "render.png" (.svg, .pdf) names the format
//
// Every drawing route takes the command line's device parameters: now, time-zone, locale, device, scale,
// os-version. A widget's body holds the store's values ({"current_streak": 5, "completed_streaks": [...]});
// an activity's body holds {"attributes": ..., "state": ..., "previousState": ...}.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/json_fwd.h"
#include "platform/host/drawing.h"
#include "platform/host_serve/answer_cache.h"
#include "platform/host_serve/drawing_steps.h"
#include "platform/host_serve/url_signing.h"
#include "platform/http_server/http_server.h"
#include "platform/widgets/activity_configuration.h"
#include "platform/widgets/widget.h"

namespace render_service {

// Caps of a request body: the platform's bound on a Live Activity's data, and for a widget's stored values
// room for ten years of streak days (3,650 records of about 45 bytes each).
inline constexpr std::size_t kActivityBodyCap = platform::widgets::kMaxActivityDataBytes;
inline constexpr std::size_t kWidgetBodyCap = 256 * 1024;
// The most transition frames one request may ask for: each is a full picture, and a worker cannot be stopped
// once it draws.
inline constexpr int kMaxServedFrames = 60;
// The most pixels of frames one request may ask for, as frames × scale²: 60 frames at scale 3, 8 at scale 8.
// A 60-frame transition at scale 8 is 12 MB of PNG and several times that while drawn.
inline constexpr double kMaxServedFrameArea = 540;

// What the service adds to drawing: signed GET URLs of the drawing routes (signed_get.h) and caching
// (answer_caching.h).
struct RenderServiceOptions {
  std::optional<platform::host_serve::SigningKeys> signingKeys;  // none: the drawing routes answer POST only
  std::size_t answerCacheBytes = 0;                              // 0: no answer cache
  std::string fingerprint;                                       // contentFingerprint() of the service
};

class RenderService {
 public:
  // Serves `widgets`; `metricsText` gives the server's metrics for /metrics.
  RenderService(std::vector<platform::widgets::WidgetConfiguration> widgets,
                std::function<std::string()> metricsText, RenderServiceOptions options = {});

  platform::http_server::RouteInfo classify(std::string_view method, std::string_view path) const;
  platform::http_server::Response handle(const platform::http_server::Request& request) const;
  // Draws one widget and one activity presentation, so that the calling thread's fonts, text layouts and
  // calendars exist before its first request.
  void warmUp() const;

 private:
  // `handle` for a request the client sent as `clientMethod` (a signed GET is answered as a POST).
  platform::http_server::Response handleSent(const platform::http_server::Request& request,
                                             const std::string& clientMethod) const;
  platform::http_server::Response timeline(const platform::widgets::WidgetConfiguration& widget) const;
  platform::http_server::Response renderWidget(const platform::widgets::WidgetConfiguration& widget,
                                               const platform::http_server::Request& request) const;
  platform::http_server::Response renderActivity(const platform::widgets::WidgetConfiguration& widget,
                                                 const platform::http_server::Request& request,
                                                 const platform::Json& body) const;

  // The answer to a checked request whose body is `body`: drawn, or the timeline; `freshSeconds` gets how
  // long a widget's picture stays right when its time is not fixed.
  platform::http_server::Response answer(
      const platform::http_server::Request& request,
      const platform::Result<platform::Json, platform::http_server::Response>& body, int& freshSeconds) const;
  platform::http_server::Response drawing(const platform::ui::LayoutResult& layout,
                                          platform::host::DrawingFormat format, double scale) const;
  platform::Result<platform::Data, std::string> encodedDrawing(const platform::ui::LayoutResult& layout,
                                                               platform::host::DrawingFormat format,
                                                               double scale) const;
  int secondsToNextEntry(const platform::widgets::WidgetConfiguration& widget) const;
  std::string serviceMetricsText() const;

  std::vector<platform::widgets::WidgetConfiguration> widgets_;
  std::function<std::string()> metricsText_;
  RenderServiceOptions options_;
  std::unique_ptr<platform::host_serve::AnswerCache> cache_;
  mutable platform::host_serve::DrawingStepMetrics steps_;
};

}  // namespace render_service
