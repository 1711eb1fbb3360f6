#include "render_service/preview_route.h"

#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host_drawing/preview_matrix.h"
#include "platform/host_serve/zip_archive.h"
#include "render_service/service_request.h"

namespace render_service {
namespace {

using platform::http_server::Request;
using platform::http_server::Response;

constexpr std::string_view kParameters[] = {"now",         "time-zone",  "locale", "languages", "devices",
                                            "appearances", "os-version", "scale",  "format"};

std::optional<platform::Json> member(const platform::Json& body, const char* key) {
  auto found = body.find(key);
  if (found == body.end()) return std::nullopt;
  return *found;
}

}  // namespace

platform::http_server::Response answerPreview(
    const std::vector<platform::widgets::WidgetConfiguration>& widgets, const Request& request) {
  if (auto problem = queryProblem(request, kParameters)) return *problem;
  const std::string format = request.queryValue("format").value_or("zip");
  if (format != "zip" && format != "manifest") return badInput("format must be zip or manifest", "format");
  auto body = jsonObjectBody(request);
  if (!body) return body.error();
  auto settings = deviceSettingsFor(deviceInputsFromQuery(request), platform::deviceSettings());
  if (!settings) return refusalResponse(settings.error());
  const platform::ScopedDeviceSettings device(*settings);
  auto stored = platform::host::storedValuesFromJson(*body);
  if (!stored) return refusalResponse(stored.error());
  const platform::UserDefaults::ScopedValues store(std::move(*stored));

  auto options = renderOptionsFromQuery(request);
  if (!options) return options.error();
  // A row per language only when the request names them; else one row in the service's own languages.
  std::vector<std::string> languages;
  if (request.queryValue("languages")) languages = settings->languages;
  auto matrix = platform::host_drawing::previewMatrixFor(queryParameter(request, "devices"),
                                                         queryParameter(request, "appearances"),
                                                         std::move(languages), *options);
  if (!matrix) return refusalResponse(matrix.error());
  if (matrix->cells() > kMaxPreviewCells) {
    return badInput("the preview asks for " + std::to_string(matrix->cells()) +
                        " cells (devices × languages × appearances); at most " +
                        std::to_string(kMaxPreviewCells),
                    "devices");
  }
  // The scale asked for, else the largest of the devices' own.
  double scale = options->scale.value_or(0);
  if (!options->scale) {
    for (const auto& name : matrix->devices)
      scale = std::max(scale, platform::widgets::deviceProfileNamed(name)->scale);
  }
  if (static_cast<double>(matrix->cells()) * scale * scale > kMaxPreviewCellArea) {
    return badInput("cells × scale² must be at most " +
                        std::to_string(static_cast<int>(kMaxPreviewCellArea)) + " (12 cells at scale 3)",
                    "scale");
  }
  matrix->attributes = member(*body, "attributes");
  matrix->state = member(*body, "state");

  std::vector<platform::host_serve::ZipEntry> entries;
  const bool wantsArchive = format == "zip";
  auto pictures =
      drawPreviewMatrix(widgets, *matrix, [&](const std::string& file, const platform::Data& bytes) {
        // Checked after each picture: past the deadline the client has its 504, and the rest is not drawn.
        if (request.pastDeadline())
          return platform::Result<void, std::string>(platform::Failure{"the preview passed its deadline"});
        if (wantsArchive) entries.push_back({file, bytes});
        return platform::Result<void, std::string>();
      });
  if (!pictures) return refusalResponse(pictures.error());
  const platform::Json manifest = platform::host_drawing::previewManifest(*pictures);
  Response response;
  if (!wantsArchive) {
    response.body = manifest.dump(2) + "\n";
    return response;
  }
  entries.push_back(
      {"index.html", platform::dataFromString(platform::host_drawing::previewPage(*pictures, *matrix))});
  entries.push_back({"manifest.json", platform::dataFromString(manifest.dump(2) + "\n")});
  auto archive = platform::host_serve::zipArchive(entries);
  if (!archive) return Response::error(500, "the archive could not be written", "format");
  response.contentType = "application/zip";
  response.headers.emplace_back("Content-Disposition", "attachment; filename=\"preview.zip\"");
  response.body.assign(platform::stringView(*archive));
  return response;
}

}  // namespace render_service
