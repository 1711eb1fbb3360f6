#pragma once

// The render service's routes, one row each (routes.cpp): the path, the methods, the body's cap, the query
// it reads and the member of the service that answers it. The server's classification (the route label of
// the metrics and the body's cap, decided before the body is read), the dispatch and the 405's `Allow` all
// read the row, so that a new route is one row and its answer.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_server/http_server.h"
#include "platform/widgets/widget.h"
#include "render_service/service_request.h"

namespace render_service {

class RenderService;
struct Route;

// Answers a request of a matched route; `clientMethod` is the method as the client sent it (a signed GET is
// answered as a POST).
using RouteAnswer = platform::http_server::Response (RenderService::*)(
    const Route& route, const platform::http_server::Request& request, const std::string& clientMethod) const;

struct RouteRow {
  // Segments that are literal, `{widget}` (a kind of the bundle that is a home-screen widget) or `{activity}`
  // (a kind that is a Live Activity); a last segment ending in `{.format}` may name the format: "render" or
  // "render.png" (.svg, .pdf), a picture's name for e-mail clients and CDNs.
  std::string_view path;
  std::span<const std::string_view> methods;
  bool signedGet = false;  // GET and HEAD too, of a signed URL (signed_get.h), when the service holds keys
  std::size_t maxBodyBytes = 0;
  bool onWorker = true;                  // false: answered on the network thread, cheap and never queued
  std::optional<RouteParameters> query;  // none: the query is not read
  RouteAnswer answer = nullptr;
};

// A request's path as its row and what the path captured; the path is read once per request.
struct Route {
  const RouteRow* row = nullptr;
  // The `{widget}` or `{activity}` of the path.
  const platform::widgets::WidgetConfiguration* widget = nullptr;
  std::string format;  // "png" of "render.png"; empty when none is named
  std::string label;   // the path with the kind and without the format: the route in metrics
};

// The service's routes in the order they are matched.
std::span<const RouteRow> routeTable();

// The row `path` matches, with what it captured; none for a path of no route, a kind the bundle does not
// have or a kind of the other sort.
std::optional<Route> routeOf(std::string_view path,
                             const std::vector<platform::widgets::WidgetConfiguration>& widgets);

// The classification the server reads before the body: the route in metrics, the body's cap and where the
// request is answered; a path of no route is "other", read with a small cap and answered 404 on the network
// thread.
platform::http_server::RouteInfo routeInfoOf(const std::optional<Route>& route);

// Whether `method` is one of the route's own (a signed GET is answered before this is asked).
bool allowsMethod(const RouteRow& row, std::string_view method);
// Whether `method` asks for the route's answer from a signed URL: the route takes them, `signedGets` says the
// service holds keys, and the method is GET or HEAD.
bool isSignedGet(const RouteRow& row, std::string_view method, bool signedGets);
// The methods the route answers, as the 405's `Allow` names them: "GET, HEAD", "POST" or "GET, HEAD, POST".
std::string allowHeader(const RouteRow& row, bool signedGets);

}  // namespace render_service
