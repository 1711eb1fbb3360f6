#include <cstdio>
#include <iostream>
#include <sstream>

#include "platform/drawing/renderer.h"
#include "platform/foundation/file_write.h"
#include "platform/foundation/markup.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/ui/bundle.h"
#include "platform/ui/layout.h"
#include "platform/widgets/widget_renderer.h"

namespace platform::host {
namespace {

using namespace widgets;

// One picture of the gallery: its file (empty when it could not be drawn), label and size in points.
struct GalleryItem {
  std::string file;
  std::string label;
  double width = 0;
  double height = 0;
  std::string note;
};

struct GallerySection {
  std::string title;
  std::vector<GalleryItem> items;
};

std::string points(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 100) / 100);
  return text;
}

// The gallery's folder, and whether a picture could not be written into it.
struct Gallery {
  OutputFolder folder;
  bool writeFailed = false;

  // Writes the picture `file`; false (with one line on stderr) when it could not be drawn or written.
  bool writePicture(const std::string& file, const ui::LayoutResult& laidOut, double scale) {
    const auto bytes = ui::renderPngData(laidOut, scale);
    if (!bytes) {
      std::cerr << "widget-host: cannot draw " << (folder.path() / file).string() << ": " << bytes.error()
                << "\n";
      writeFailed = true;
      return false;
    }
    if (auto error = folder.write(file, *bytes)) {
      std::cerr << "widget-host: " << *error << "\n";
      writeFailed = true;
      return false;
    }
    return true;
  }
};

// Images are shown at their point sizes (the PNGs hold `scale` pixels per point, so they stay sharp).
std::optional<std::string> writeIndex(const OutputFolder& folder, const std::vector<GallerySection>& sections,
                                      const DrawingSetup& setup) {
  std::ostringstream html;
  html << "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>widget-host "
          "preview</title>\n"
       << "<style>body{font-family:sans-serif;background:#d9d9de;margin:24px}"
          ".row{display:flex;flex-wrap:wrap;gap:28px;align-items:flex-start}"
          "figure{margin:0}figcaption{font-size:12px;color:#222;margin-top:6px}"
          "img{display:block;box-shadow:0 1px 4px rgba(0,0,0,.25)}.missing{font-size:12px;color:#a00}</style>"
          "</head><body>\n"
       << "<h1>widget-host preview</h1>\n<p>" << escapedMarkup(setup.profile.summary) << " ("
       << escapedMarkup(setup.profile.name) << "); images drawn at " << points(setup.environment.displayScale)
       << "× and shown at their point sizes.</p>\n";
  for (const auto& section : sections) {
    html << "<h2>" << escapedMarkup(section.title) << "</h2>\n<div class=\"row\">\n";
    for (const auto& item : section.items) {
      const std::string size = points(item.width) + " × " + points(item.height) + " pt";
      html << "<figure>";
      if (item.file.empty()) {
        html << "<div class=\"missing\" style=\"width:" << points(item.width) << "px\">"
             << escapedMarkup(item.note) << "</div>";
      } else {
        html << "<img src=\"" << escapedMarkup(item.file) << "\" width=\"" << points(item.width)
             << "\" height=\"" << points(item.height) << "\" alt=\"" << escapedMarkup(item.label) << "\">";
      }
      html << "<figcaption>" << escapedMarkup(item.label) << "<br>" << size << "</figcaption></figure>\n";
    }
    html << "</div>\n";
  }
  html << "</body></html>\n";
  return folder.write("index.html", dataFromString(html.str()));
}

std::optional<GallerySection> activitySection(const WidgetConfiguration& widget, const RenderOptions& options,
                                              const DrawingSetup& setup, Gallery& gallery) {
  const std::filesystem::path demo = ui::Bundle::mainBundlePath() / "demo";
  const std::string attributesFile =
      options.attributesFile.empty() ? (demo / "attributes.json").string() : options.attributesFile;
  const std::string stateFile =
      options.stateFile.empty() ? (demo / "state.json").string() : options.stateFile;
  auto context = readActivityContext(*widget.activity(), attributesFile, stateFile);
  if (!context) return std::nullopt;
  GallerySection section{widget.kind() + " (Live Activity)", {}};
  for (ActivityPresentation presentation : allActivityPresentations()) {
    const std::string name(presentationName(presentation));
    auto laidOut = layoutActivityPresentation(*widget.activity(), *context, presentation,
                                              setup.profile.activity, setup.environment);
    if (!laidOut) {
      section.items.push_back({"", name, 0, 0, laidOut.error()});
      continue;
    }
    const std::string file = widget.kind() + "-" + name + ".png";
    if (!gallery.writePicture(file, *laidOut, setup.environment.displayScale)) {
      section.items.push_back({"", name, laidOut->size.width, laidOut->size.height, "could not be drawn"});
      continue;
    }
    section.items.push_back({file, name, laidOut->size.width, laidOut->size.height, {}});
  }
  return section;
}

// Each family of a static widget, drawn as the home screen shows it, with the entry in effect now.
GallerySection staticWidgetSection(const WidgetConfiguration& widget, const DrawingSetup& setup,
                                   Gallery& gallery) {
  GallerySection section{widget.kind(), {}};
  for (WidgetFamily family : widget.families()) {
    const ui::Size size = setup.profile.widgetSize(family);
    const std::string name(familyName(family));
    const WidgetPresentation presentation{family, setup.profile, setup.environment.displayScale, {}, nullptr};
    auto timeline = widget.timeline(TimelineProviderContext{family, false});
    auto entry = timeline ? entryInEffect(*timeline, Date::now()) : std::nullopt;
    auto laidOut = entry ? layoutWidget(widget, *entry, presentation) : std::nullopt;
    const std::string file = widget.kind() + "-" + name + ".png";
    if (!laidOut || !gallery.writePicture(file, *laidOut, presentation.displayScale)) {
      section.items.push_back({"", name, size.width, size.height, "could not be drawn"});
      continue;
    }
    section.items.push_back({file, name, laidOut->size.width, laidOut->size.height, {}});
  }
  return section;
}

}  // namespace

int runPreview(const std::vector<WidgetConfiguration>& widgets, const RenderOptions& options) {
  auto setup = drawingSetup(options);
  if (!setup) return kExitUsage;
  auto folder = OutputFolder::open(options.out);
  if (!folder) {
    std::cerr << "widget-host: " << folder.error() << "\n";
    return kExitFailure;
  }
  Gallery gallery{std::move(folder).value()};
  std::vector<GallerySection> sections;
  for (const auto& widget : widgets) {
    if (widget.activity()) {
      auto section = activitySection(widget, options, *setup, gallery);
      if (!section) return kExitUsage;
      sections.push_back(std::move(*section));
    } else {
      sections.push_back(staticWidgetSection(widget, *setup, gallery));
    }
  }
  if (auto error = writeIndex(gallery.folder, sections, *setup)) {
    std::cerr << "widget-host: " << *error << "\n";
    return kExitFailure;
  }
  std::cout << (gallery.folder.path() / "index.html").string() << "\n";
  return gallery.writeFailed ? kExitFailure : kExitOk;
}

}  // namespace platform::host
