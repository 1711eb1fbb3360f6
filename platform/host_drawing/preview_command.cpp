#include <iostream>

#include "platform/foundation/file_write.h"
#include "platform/foundation/usable_cpus.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/preview_matrix.h"

namespace platform::host {

CommandOutcome runPreview(const std::vector<widgets::WidgetConfiguration>& widgets,
                          const RenderOptions& options, const PreviewAxes& axes) {
  // Each preferred language given with --languages is a row of its own.
  auto matrix = previewMatrixFor(axes.devices, axes.appearances, deviceSettings().languages, options);
  if (!matrix) return Failure{matrix.error()};
  if (!options.attributesFile.empty()) {
    auto attributes = readActivityJsonFile(options.attributesFile, "attributes");
    if (!attributes) return Failure{attributes.error()};
    matrix->attributes = std::move(attributes).value();
  }
  if (!options.stateFile.empty()) {
    auto state = readActivityJsonFile(options.stateFile, "state");
    if (!state) return Failure{state.error()};
    matrix->state = std::move(state).value();
  }
  auto folder = OutputFolder::open(options.out);
  if (!folder) return refused(folder.error(), "out", kExitFailure);
  auto pictures = drawPreviewMatrix(
      widgets, *matrix,
      [&](const std::string& file, const Data& bytes) { return folder->write(file, bytes); },
      usableCpuCount());
  if (!pictures) return Failure{pictures.error()};
  for (const auto& [file, text] :
       {std::pair<const char*, std::string>{"index.html", previewPage(*pictures, *matrix)},
        {"manifest.json", previewManifest(*pictures).dump(2) + "\n"}}) {
    if (auto written = folder->write(file, dataFromString(text)); !written)
      return refused(written.error(), "out", kExitFailure);
  }
  std::cout << (folder->path() / "index.html").string() << "\n";
  return kExitOk;
}

}  // namespace platform::host
