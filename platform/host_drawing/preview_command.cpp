#include <iostream>

#include "platform/foundation/file_write.h"
#include "platform/foundation/usable_cpus.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/preview_matrix.h"

namespace platform::host {

int runPreview(const std::vector<widgets::WidgetConfiguration>& widgets, const RenderOptions& options,
               const PreviewAxes& axes) {
  // Each preferred language given with --languages is a row of its own.
  auto matrix = previewMatrixFor(axes.devices, axes.appearances, deviceSettings().languages, options);
  if (!matrix) {
    std::cerr << "widget-host: " << matrix.error().message << "\n";
    return matrix.error().status;
  }
  if (!options.attributesFile.empty()) {
    matrix->attributes = readActivityJsonFile(options.attributesFile, "attributes");
    if (!matrix->attributes) return kExitUsage;
  }
  if (!options.stateFile.empty()) {
    matrix->state = readActivityJsonFile(options.stateFile, "state");
    if (!matrix->state) return kExitUsage;
  }
  auto folder = OutputFolder::open(options.out);
  if (!folder) {
    std::cerr << "widget-host: " << folder.error() << "\n";
    return kExitFailure;
  }
  auto pictures = drawPreviewMatrix(
      widgets, *matrix,
      [&](const std::string& file, const Data& bytes) { return folder->write(file, bytes); },
      usableCpuCount());
  if (!pictures) {
    std::cerr << "widget-host: " << pictures.error().message << "\n";
    return pictures.error().status;
  }
  for (const auto& [file, text] :
       {std::pair<const char*, std::string>{"index.html", previewPage(*pictures, *matrix)},
        {"manifest.json", previewManifest(*pictures).dump(2) + "\n"}}) {
    if (auto written = folder->write(file, dataFromString(text)); !written) {
      std::cerr << "widget-host: " << written.error() << "\n";
      return kExitFailure;
    }
  }
  std::cout << (folder->path() / "index.html").string() << "\n";
  return kExitOk;
}

}  // namespace platform::host
