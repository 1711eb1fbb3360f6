#include "render_service/service_request.h"

#include <algorithm>
#include <charconv>

#include "platform/foundation/unicode.h"

namespace platform::host {
namespace {

// A query parameter that fixes the device, named as the command line's flag and read into the same field:
// a device input's text, a drawing option's name or a number.
struct DeviceParameter {
  std::string_view name;
  DeviceReach reach;
  std::string DeviceInputs::*input = nullptr;
  std::string RenderOptions::*option = nullptr;
  std::optional<double> RenderOptions::*number = nullptr;
};

// Ordered by reach: a route reads the rows up to its own.
constexpr DeviceParameter kDeviceParameters[] = {
    {"now", DeviceReach::clock, &DeviceInputs::now},
    {"time-zone", DeviceReach::clock, &DeviceInputs::timeZone},
    {"locale", DeviceReach::clock, &DeviceInputs::locale},
    {"languages", DeviceReach::clock, &DeviceInputs::languages},
    {"scale", DeviceReach::picture, nullptr, nullptr, &RenderOptions::scale},
    {"os-version", DeviceReach::picture, nullptr, &RenderOptions::systemVersion},
    {"device", DeviceReach::device, nullptr, &RenderOptions::device},
    {"appearance", DeviceReach::device, nullptr, &RenderOptions::appearance},
};

bool reads(const RouteParameters& parameters, std::string_view name) {
  const auto named = [&](const DeviceParameter& device) { return device.name == name; };
  const auto* device = std::find_if(std::begin(kDeviceParameters), std::end(kDeviceParameters), named);
  if (device != std::end(kDeviceParameters)) return device->reach <= parameters.device;
  return std::find(parameters.own.begin(), parameters.own.end(), name) != parameters.own.end();
}

}  // namespace

http::Response badInput(const std::string& message, const std::string& key) {
  return http::Response::error(400, message, key);
}

http::Response refusalResponse(const Refusal& refusal) {
  return http::Response::error(refusal.status == kExitUsage ? 400 : 500, refusal.message, refusal.key);
}

std::optional<http::Response> queryProblem(const http::Request& request, const RouteParameters& parameters) {
  const auto& repeatable = parameters.repeatable;
  for (std::size_t i = 0; i < request.query.size(); ++i) {
    const auto& [name, value] = request.query[i];
    if (!isValidUtf8(name)) return badInput("a parameter's name is not UTF-8 text", name);
    if (!reads(parameters, name)) return badInput("unknown parameter \"" + name + "\"", name);
    const bool repeats = std::find(repeatable.begin(), repeatable.end(), name) != repeatable.end();
    for (std::size_t j = 0; j < i && !repeats; ++j) {
      if (request.query[j].first == name) return badInput(name + " is given more than once", name);
    }
    if (!isValidUtf8(value)) return badInput("the value of " + name + " is not UTF-8 text", name);
    if (value.find('\0') != std::string::npos) return badInput("the value of " + name + " holds a NUL", name);
    if (value.empty()) return badInput(name + " has an empty value", name);
  }
  return std::nullopt;
}

bool declaresJsonBody(const http::Request& request) {
  std::string type = asciiLowercase(request.contentType.substr(0, request.contentType.find(';')));
  type.erase(0, type.find_first_not_of(" \t"));
  type.erase(type.find_last_not_of(" \t") + 1);
  return type == "application/json";
}

Result<Json, http::Response> jsonObjectBody(const http::Request& request) {
  if (request.body.empty()) return Json::object();
  if (!declaresJsonBody(request))
    return Failure{http::Response::error(415, "the body must be application/json", "content-type")};
  auto json = parseJson(request.body);
  if (!json) return Failure{badInput("the body is not JSON", "body")};
  if (!json->is_object()) return Failure{badInput("the body must be a JSON object", "body")};
  return std::move(*json);
}

std::string queryParameter(const http::Request& request, std::string_view name) {
  return request.queryValue(name).value_or("");
}

DeviceInputs deviceInputsFromQuery(const http::Request& request) {
  DeviceInputs inputs;
  for (const auto& parameter : kDeviceParameters) {
    if (parameter.input) inputs.*parameter.input = queryParameter(request, parameter.name);
  }
  return inputs;
}

Result<RenderOptions, http::Response> renderOptionsFromQuery(const http::Request& request) {
  RenderOptions options;
  options.family = queryParameter(request, "family");
  if (auto presentation = request.queryValue("presentation")) options.presentation = *presentation;
  for (const auto& parameter : kDeviceParameters) {
    if (parameter.option) options.*parameter.option = queryParameter(request, parameter.name);
    const auto text = parameter.number ? request.queryValue(parameter.name) : std::nullopt;
    if (!text) continue;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
      const std::string name(parameter.name);
      return Failure{badInput("--" + name + " \"" + *text + "\" is not a number", name)};
    }
    options.*parameter.number = value;
  }
  return options;
}

Result<std::optional<DrawingFormat>, http::Response> requestedFormat(const http::Request& request) {
  const std::string name = request.queryValue("format").value_or("png");
  if (name == "layout") return std::optional<DrawingFormat>();
  if (auto format = drawingFormatNamed(name)) return std::optional<DrawingFormat>(*format);
  return Failure{badInput("unknown format \"" + name + "\" (png, svg, pdf or layout)", "format")};
}

}  // namespace platform::host
