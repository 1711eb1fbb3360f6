#include "render_service/service_request.h"

#include <algorithm>
#include <charconv>

#include "platform/foundation/unicode.h"

namespace render_service {
namespace {

// A query parameter past the clock's that fixes the device a request is drawn on, named as the command
// line's flag and read into the same drawing option: a name or a number.
struct DrawingParameter {
  std::string_view name;
  DeviceReach reach;
  std::string platform::host::RenderOptions::*option = nullptr;
  std::optional<double> platform::host::RenderOptions::*number = nullptr;
};

// The clock's parameters are the host's device inputs (platform::host::kDeviceInputNames), which every route
// that reads its query takes; these follow them, ordered by reach.
constexpr DrawingParameter kDrawingParameters[] = {
    {"scale", DeviceReach::picture, nullptr, &platform::host::RenderOptions::scale},
    {"os-version", DeviceReach::picture, &platform::host::RenderOptions::systemVersion},
    {"device", DeviceReach::device, &platform::host::RenderOptions::device},
    {"appearance", DeviceReach::device, &platform::host::RenderOptions::appearance},
};

bool reads(const RouteParameters& parameters, std::string_view name) {
  for (const platform::host::DeviceInputName& input : platform::host::kDeviceInputNames) {
    if (input.name == name) return true;
  }
  for (const DrawingParameter& drawing : kDrawingParameters) {
    if (drawing.name == name) return drawing.reach <= parameters.device;
  }
  return std::find(parameters.own.begin(), parameters.own.end(), name) != parameters.own.end();
}

}  // namespace

platform::http_server::Response badInput(const std::string& message, const std::string& key) {
  return platform::http_server::Response::error(400, message, key);
}

platform::http_server::Response refusalResponse(const platform::host::Refusal& refusal) {
  return platform::http_server::Response::error(refusal.status == platform::kExitUsage ? 400 : 500,
                                                refusal.message, refusal.key);
}

std::optional<platform::http_server::Response> queryProblem(const platform::http_server::Request& request,
                                                            const RouteParameters& parameters) {
  const auto& repeatable = parameters.repeatable;
  for (std::size_t i = 0; i < request.query.size(); ++i) {
    const auto& [name, value] = request.query[i];
    if (!platform::isValidUtf8(name)) return badInput("a parameter's name is not UTF-8 text", name);
    if (!reads(parameters, name)) return badInput("unknown parameter \"" + name + "\"", name);
    const bool repeats = std::find(repeatable.begin(), repeatable.end(), name) != repeatable.end();
    for (std::size_t j = 0; j < i && !repeats; ++j) {
      if (request.query[j].first == name) return badInput(name + " is given more than once", name);
    }
    if (!platform::isValidUtf8(value)) return badInput("the value of " + name + " is not UTF-8 text", name);
    if (value.find('\0') != std::string::npos) return badInput("the value of " + name + " holds a NUL", name);
    if (value.empty()) return badInput(name + " has an empty value", name);
  }
  return std::nullopt;
}

bool declaresJsonBody(const platform::http_server::Request& request) {
  std::string type = platform::asciiLowercase(request.contentType.substr(0, request.contentType.find(';')));
  type.erase(0, type.find_first_not_of(" \t"));
  type.erase(type.find_last_not_of(" \t") + 1);
  return type == "application/json";
}

platform::Result<platform::Json, platform::http_server::Response> jsonObjectBody(
    const platform::http_server::Request& request) {
  if (request.body.empty()) return platform::Json::object();
  if (!declaresJsonBody(request))
    return platform::Failure{
        platform::http_server::Response::error(415, "the body must be application/json", "content-type")};
  auto json = platform::parseJson(request.body);
  if (!json) return platform::Failure{badInput("the body is not JSON", "body")};
  if (!json->is_object()) return platform::Failure{badInput("the body must be a JSON object", "body")};
  return std::move(*json);
}

std::string queryParameter(const platform::http_server::Request& request, std::string_view name) {
  return request.queryValue(name).value_or("");
}

platform::host::DeviceInputs deviceInputsFromQuery(const platform::http_server::Request& request) {
  platform::host::DeviceInputs inputs;
  for (const platform::host::DeviceInputName& input : platform::host::kDeviceInputNames)
    inputs.*input.field = queryParameter(request, input.name);
  return inputs;
}

platform::Result<platform::host::RenderOptions, platform::http_server::Response> renderOptionsFromQuery(
    const platform::http_server::Request& request) {
  platform::host::RenderOptions options;
  options.family = queryParameter(request, "family");
  if (auto presentation = request.queryValue("presentation")) options.presentation = *presentation;
  for (const DrawingParameter& parameter : kDrawingParameters) {
    if (parameter.option) options.*parameter.option = queryParameter(request, parameter.name);
    const auto text = parameter.number ? request.queryValue(parameter.name) : std::nullopt;
    if (!text) continue;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
      const std::string name(parameter.name);
      return platform::Failure{badInput("--" + name + " \"" + *text + "\" is not a number", name)};
    }
    options.*parameter.number = value;
  }
  return options;
}

platform::Result<std::optional<platform::host::DrawingFormat>, platform::http_server::Response>
requestedFormat(const platform::http_server::Request& request) {
  const std::string name = request.queryValue("format").value_or("png");
  if (name == "layout") return std::optional<platform::host::DrawingFormat>();
  if (auto format = platform::host::drawingFormatNamed(name))
    return std::optional<platform::host::DrawingFormat>(*format);
  return platform::Failure{badInput("unknown format \"" + name + "\" (png, svg, pdf or layout)", "format")};
}

}  // namespace render_service
