#include "render_service/preview_route.h"

#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host_drawing/preview_matrix.h"
#include "platform/host_serve/zip_archive.h"
#include "render_service/service_request.h"

namespace platform::host {
namespace {

using http::Request;
using http::Response;

std::optional<Json> member(const Json& body, const char* key) {
  auto found = body.find(key);
  if (found == body.end()) return std::nullopt;
  return *found;
}

}  // namespace

Response answerPreview(const std::vector<widgets::WidgetConfiguration>& widgets, const Request& request) {
  const std::string format = request.queryValue("format").value_or("zip");
  if (format != "zip" && format != "manifest") return badInput("format must be zip or manifest", "format");
  auto body = jsonObjectBody(request);
  if (!body) return body.error();
  auto settings = deviceSettingsFor(deviceInputsFromQuery(request), deviceSettings());
  if (!settings) return refusalResponse(settings.error());
  const ScopedDeviceSettings device(*settings);
  auto stored = storedValuesFromJson(*body);
  if (!stored) return refusalResponse(stored.error());
  const UserDefaults::ScopedValues store(std::move(*stored));

  auto options = renderOptionsFromQuery(request);
  if (!options) return options.error();
  // A row per language only when the request names them; else one row in the service's own languages.
  std::vector<std::string> languages;
  if (request.queryValue("languages")) languages = settings->languages;
  auto matrix = previewMatrixFor(queryParameter(request, "devices"), queryParameter(request, "appearances"),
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
      scale = std::max(scale, widgets::deviceProfileNamed(name)->scale);
  }
  if (static_cast<double>(matrix->cells()) * scale * scale > kMaxPreviewCellArea) {
    return badInput("cells × scale² must be at most " +
                        std::to_string(static_cast<int>(kMaxPreviewCellArea)) + " (12 cells at scale 3)",
                    "scale");
  }
  matrix->attributes = member(*body, "attributes");
  matrix->state = member(*body, "state");

  std::vector<ZipEntry> entries;
  const bool wantsArchive = format == "zip";
  auto pictures = drawPreviewMatrix(widgets, *matrix, [&](const std::string& file, const Data& bytes) {
    // Checked after each picture: past the deadline the client has its 504, and the rest is not drawn.
    if (request.pastDeadline()) return Result<void, std::string>(Failure{"the preview passed its deadline"});
    if (wantsArchive) entries.push_back({file, bytes});
    return Result<void, std::string>();
  });
  if (!pictures) return refusalResponse(pictures.error());
  const Json manifest = previewManifest(*pictures);
  Response response;
  if (!wantsArchive) {
    response.body = manifest.dump(2) + "\n";
    return response;
  }
  entries.push_back({"index.html", dataFromString(previewPage(*pictures, *matrix))});
  entries.push_back({"manifest.json", dataFromString(manifest.dump(2) + "\n")});
  auto archive = zipArchive(entries);
  if (!archive) return Response::error(500, "the archive could not be written", "format");
  response.contentType = "application/zip";
  response.headers.emplace_back("Content-Disposition", "attachment; filename=\"preview.zip\"");
  response.body.assign(stringView(*archive));
  return response;
}

}  // namespace platform::host
