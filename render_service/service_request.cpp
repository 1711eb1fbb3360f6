#include "render_service/service_request.h"

#include <algorithm>
#include <charconv>

#include "platform/foundation/unicode.h"

namespace render_service {

platform::http_server::Response badInput(const std::string& message, const std::string& key) {
  return platform::http_server::Response::error(400, message, key);
}

platform::http_server::Response refusalResponse(const platform::host::Refusal& refusal) {
  return platform::http_server::Response::error(refusal.status == platform::kExitUsage ? 400 : 500,
                                                refusal.message, refusal.key);
}

std::optional<platform::http_server::Response> queryProblem(const platform::http_server::Request& request,
                                                            std::span<const std::string_view> known,
                                                            std::span<const std::string_view> repeatable) {
  for (std::size_t i = 0; i < request.query.size(); ++i) {
    const auto& [name, value] = request.query[i];
    if (!platform::isValidUtf8(name)) return badInput("a parameter's name is not UTF-8 text", name);
    if (std::find(known.begin(), known.end(), name) == known.end())
      return badInput("unknown parameter \"" + name + "\"", name);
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
  return {queryParameter(request, "now"), queryParameter(request, "time-zone"),
          queryParameter(request, "locale"), queryParameter(request, "languages")};
}

platform::Result<platform::host::RenderOptions, platform::http_server::Response> renderOptionsFromQuery(
    const platform::http_server::Request& request) {
  platform::host::RenderOptions options;
  options.family = request.queryValue("family").value_or("");
  options.device = request.queryValue("device").value_or("");
  options.systemVersion = request.queryValue("os-version").value_or("");
  options.appearance = request.queryValue("appearance").value_or("");
  if (auto presentation = request.queryValue("presentation")) options.presentation = *presentation;
  if (auto scale = request.queryValue("scale")) {
    double value = 0;
    const auto [end, error] = std::from_chars(scale->data(), scale->data() + scale->size(), value);
    if (error != std::errc() || end != scale->data() + scale->size())
      return platform::Failure{badInput("--scale \"" + *scale + "\" is not a number", "scale")};
    options.scale = value;
  }
  return options;
}

}  // namespace render_service
