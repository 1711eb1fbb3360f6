#pragma once

// How every route of the render service reads a request: the query as the command line takes its flags, the
// body's media type, the command line's drawing options by name, and a refusal as an HTTP answer. One reading
// for all routes, so that a request refused on one route is refused alike on another.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/result.h"
#include "platform/host/drawing.h"
#include "platform/host/render_options.h"
#include "platform/http_server/http_server.h"

namespace render_service {

// A 400 answer naming the parameter or body key at fault.
platform::http_server::Response badInput(const std::string& message, const std::string& key);

// A refusal of the shared drawing steps as its answer: bad input 400, anything else 500.
platform::http_server::Response refusalResponse(const platform::host::Refusal& refusal);

// How far a route reads into the device parameters, the query parameters named as the command line's flags
// that fix the device a request is answered for: `clock` the device inputs (the clock, zone, locale and
// languages of platform::host::kDeviceInputNames); `picture` with them the scale and system version of the
// pictures; `device` with those the one device and appearance drawn for (service_request.cpp).
enum class DeviceReach { clock, picture, device };

// The query parameters a route reads: the device parameters up to `device`, its own, and which of them may
// be given more than once.
struct RouteParameters {
  DeviceReach device = DeviceReach::clock;
  std::span<const std::string_view> own;
  std::span<const std::string_view> repeatable;
};

// The query as the command line takes its flags: each parameter one of `parameters`, given once unless it
// is repeatable, its name and value UTF-8 text without NUL, the value not empty (an empty value is a slip,
// not a request for the default). The answer that names the first problem, or none.
std::optional<platform::http_server::Response> queryProblem(const platform::http_server::Request& request,
                                                            const RouteParameters& parameters);

// Whether the body is declared `application/json` (parameters such as a charset aside).
bool declaresJsonBody(const platform::http_server::Request& request);

// The body as a JSON object; an empty body is an empty object. The answer refuses another media type (415)
// or a body that is not a JSON object (400).
platform::Result<platform::Json, platform::http_server::Response> jsonObjectBody(
    const platform::http_server::Request& request);

// A query parameter's value; empty when it is absent.
std::string queryParameter(const platform::http_server::Request& request, std::string_view name);

// The device inputs as the query names them (platform::host::kDeviceInputNames).
platform::host::DeviceInputs deviceInputsFromQuery(const platform::http_server::Request& request);

// The command line's drawing options named in the query: the device parameters past the clock, and the
// family and presentation.
platform::Result<platform::host::RenderOptions, platform::http_server::Response> renderOptionsFromQuery(
    const platform::http_server::Request& request);

// The `format` parameter: png (the default), svg, pdf or the layout dump (none).
platform::Result<std::optional<platform::host::DrawingFormat>, platform::http_server::Response>
requestedFormat(const platform::http_server::Request& request);

}  // namespace render_service
