#pragma once

// The service of `widget-host serve`: every presentation of the bundle's widgets over HTTP, answered through
// the same steps as the command line (drawing.h), so the same inputs give the same bytes. Its routes are the
// rows of routes.cpp, and a request is answered in these steps:
//   1. Its path is matched to a row once (routes.h); no row is 404.
//   2. A signed GET or HEAD of a drawing route is opened into the POST it stands for (signed_get.h), when
//      keys are set; a signature that does not hold is 403.
//   3. A method the row does not take is 405, its `Allow` naming those it does.
//   4. A format the path names ("render.png") is the `format` parameter; the query is checked against the
//      row's parameters as the command line checks its flags (service_request.h).
//   5. The row's answer. A widget's body holds the store's values ({"current_streak": 5,
//      "completed_streaks": [...]}); an activity's body holds {"attributes": ..., "state": ...,
//      "previousState": ...}.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
#include "render_service/routes.h"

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
  friend std::span<const RouteRow> routeTable();

  // The answers of the routes (routes.cpp), one member each.
  platform::http_server::Response answerHealth(const Route& route,
                                               const platform::http_server::Request& request,
                                               const std::string& clientMethod) const;
  platform::http_server::Response answerMetrics(const Route& route,
                                                const platform::http_server::Request& request,
                                                const std::string& clientMethod) const;
  platform::http_server::Response answerTimeline(const Route& route,
                                                 const platform::http_server::Request& request,
                                                 const std::string& clientMethod) const;
  platform::http_server::Response answerWidgetRender(const Route& route,
                                                     const platform::http_server::Request& request,
                                                     const std::string& clientMethod) const;
  platform::http_server::Response answerActivityRender(const Route& route,
                                                       const platform::http_server::Request& request,
                                                       const std::string& clientMethod) const;
  platform::http_server::Response answerPushValidation(const Route& route,
                                                       const platform::http_server::Request& request,
                                                       const std::string& clientMethod) const;
  platform::http_server::Response answerPushReplay(const Route& route,
                                                   const platform::http_server::Request& request,
                                                   const std::string& clientMethod) const;
  platform::http_server::Response answerPreviewMatrix(const Route& route,
                                                      const platform::http_server::Request& request,
                                                      const std::string& clientMethod) const;

  // Steps 3 to 5 for a request of `route` the client sent as `clientMethod`.
  platform::http_server::Response answerRoute(const Route& route,
                                              const platform::http_server::Request& request,
                                              const std::string& clientMethod) const;
  // `answer` with the request's own clock, zone, locale and stored values (`stored`; none: an empty store),
  // on this thread only; `timed` counts the stored values' decoding as a drawing step.
  platform::http_server::Response onRequestDevice(
      const platform::http_server::Request& request, const platform::Json* stored, bool timed,
      const std::function<platform::http_server::Response()>& answer) const;
  // `draw` through the answer cache and HTTP caching (answer_caching.h); it gets the parsed body, and
  // `freshSeconds` says how long an answer whose time is not fixed stays right.
  platform::http_server::Response cachedDrawing(
      const Route& route, const platform::http_server::Request& request, const std::string& clientMethod,
      const std::function<platform::http_server::Response(const platform::Json& body)>& draw,
      const std::function<int()>& freshSeconds) const;
  std::string serviceMetricsText() const;
  // What the drawing routes answer (drawn_answers.cpp).
  platform::http_server::Response timeline(const platform::widgets::WidgetConfiguration& widget) const;
  platform::http_server::Response renderWidget(const platform::widgets::WidgetConfiguration& widget,
                                               const platform::http_server::Request& request) const;
  platform::http_server::Response renderActivity(const platform::widgets::WidgetConfiguration& widget,
                                                 const platform::http_server::Request& request,
                                                 const platform::Json& body) const;
  platform::http_server::Response drawing(const platform::ui::LayoutResult& layout,
                                          platform::host::DrawingFormat format, double scale) const;
  platform::Result<platform::Data, std::string> encodedDrawing(const platform::ui::LayoutResult& layout,
                                                               platform::host::DrawingFormat format,
                                                               double scale) const;
  int secondsToNextEntry(const platform::widgets::WidgetConfiguration& widget) const;

  std::vector<platform::widgets::WidgetConfiguration> widgets_;
  std::function<std::string()> metricsText_;
  RenderServiceOptions options_;
  std::unique_ptr<platform::host_serve::AnswerCache> cache_;
  mutable platform::host_serve::DrawingStepMetrics steps_;
};

}  // namespace render_service
