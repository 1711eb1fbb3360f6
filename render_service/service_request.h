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

// The query as the command line takes its flags: each parameter one of `known`, given once unless it is one
// of `repeatable`, its name and value UTF-8 text without NUL, the value not empty (an empty value is a slip,
// not a request for the default). The answer that names the first problem, or none.
std::optional<platform::http_server::Response> queryProblem(
    const platform::http_server::Request& request, std::span<const std::string_view> known,
    std::span<const std::string_view> repeatable = {});

// Whether the body is declared `application/json` (parameters such as a charset aside).
bool declaresJsonBody(const platform::http_server::Request& request);

// The body as a JSON object; an empty body is an empty object. The answer refuses another media type (415)
// or a body that is not a JSON object (400).
platform::Result<platform::Json, platform::http_server::Response> jsonObjectBody(
    const platform::http_server::Request& request);

// A query parameter's value; empty when it is absent.
std::string queryParameter(const platform::http_server::Request& request, std::string_view name);

// The device's clock, zone, locale and languages as the query names them (`now`, `time-zone`, `locale`,
// `languages`).
platform::host::DeviceInputs deviceInputsFromQuery(const platform::http_server::Request& request);

// The command line's drawing options named in the query: family, device, os-version, appearance,
// presentation, scale.
platform::Result<platform::host::RenderOptions, platform::http_server::Response> renderOptionsFromQuery(
    const platform::http_server::Request& request);

}  // namespace render_service
