#include "platform/host_drawing/preview_command.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/foundation/file_write.h"
#include "platform/foundation/usable_cpus.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/preview_matrix.h"
#include "platform/host_drawing/render_commands.h"
#include "platform/ui/appearance.h"

namespace platform::host_drawing {

host::CommandOutcome runPreview(const std::vector<widgets::WidgetConfiguration>& widgets,
                                const host::RenderOptions& options, const PreviewAxes& axes) {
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
  if (!folder) return host::refused(folder.error(), "out", kExitFailure);
  auto pictures = drawPreviewMatrix(
      widgets, *matrix,
      [&](const std::string& file, const Data& bytes) { return folder->write(file, bytes); },
      usableCpuCount());
  if (!pictures) return Failure{pictures.error()};
  for (const auto& [file, text] :
       {std::pair<const char*, std::string>{"index.html", previewPage(*pictures, *matrix)},
        {"manifest.json", previewManifest(*pictures).dump(2) + "\n"}}) {
    if (auto written = folder->write(file, dataFromString(text)); !written)
      return host::refused(written.error(), "out", kExitFailure);
  }
  std::cout << (folder->path() / "index.html").string() << "\n";
  return kExitOk;
}

void addPreviewCommand() {
  static host::RenderOptions options;
  static PreviewAxes axes;
  auto drawingOptions = [](CLI::App& command) {
    command.add_option("--device", options.device,
                       "Device profile (default: the first of the host's profiles)");
    command.add_option("--scale", options.scale, "Pixels per point (default: the device's)");
    command.add_option("--resources", options.resources,
                       "The extension bundle's folder (default: resources/)");
    addCaFileOption(command, options.caFile);
    addAppearanceOption(command, options.appearance);
  };
  host::addHostCommand(
      {"preview",
       "Draws every presentation of every widget, bare and in place, for each device, language (--languages) "
       "and appearance, with an index.html page and a manifest.json",
       [](const std::vector<widgets::WidgetConfiguration>& widgets) {
         return runPreview(widgets, options, axes);
       },
       [drawingOptions](CLI::App& command) {
         command.add_option("--out", options.out, "Output folder")->required();
         command.add_option("--devices", axes.devices,
                            "Device profiles, comma-separated, or all (default: --device, else the first)");
         command.add_option(
             "--appearances", axes.appearances,
             "Appearances, comma-separated: " + std::string(ui::appearanceNames()) + " (default: light)");
         command.add_option("--attributes", options.attributesFile,
                            "Attributes JSON file (default: the bundle's demo/attributes.json)");
         command.add_option("--state", options.stateFile,
                            "Content state JSON file (default: the bundle's demo/state.json)");
         drawingOptions(command);
       }});
}

}  // namespace platform::host_drawing
