/*
 * Draws each widget to PNG files in one folder and writes an index.html that shows them side by
 * side. runPreview prepares the drawing setup and the folder, then turns each widget into a
 * GallerySection, through activitySection for a Live Activity and staticWidgetSection for the
 * rest. The page is written last, from those sections, once the pictures exist. A picture that
 * cannot be laid out becomes a note on the page, but a Live Activity picture that cannot be saved
 * ends the run.
 */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/foundation/markup.h"
#include "platform/host/activity_commands.h"
#include "platform/host/widget_host.h"
#include "platform/ui/bundle.h"
#include "platform/ui/layout.h"
#include "platform/ui/renderer.h"
#include "platform/widgets/widget_renderer.h"

namespace platform::host {
namespace {

using namespace widgets;

// One picture of the gallery: its file (empty when it could not be drawn), label and size in points.
struct GalleryItem {
  // Relative to the folder of index.html, so the gallery can be moved as a whole.
  std::string file;
  std::string label;
  double width = 0;
  double height = 0;
  // Shown in place of the picture, so it matters only while file is empty.
  std::string note;
};

struct GallerySection {
  std::string title;
  std::vector<GalleryItem> items;
};

// Rounds to hundredths and drops trailing zeros: 169.3333 gives "169.33" and 158.0 gives "158".
std::string points(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 100) / 100);
  return text;
}

// Images are shown at their point sizes (the PNGs hold `scale` pixels per point, so they stay sharp).
bool writeIndex(const std::filesystem::path& folder, const std::vector<GallerySection>& sections,
                const DrawingSetup& setup) {
  // A failed open or write leaves the stream in a failed state that later writes do not clear, so
  // the one test at the end covers the opening too.
  std::ofstream html(folder / "index.html", std::ios::binary);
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
      // A missing widget picture keeps its family's width here; a missing Live Activity one has
      // width 0, as its size comes only from a layout.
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
  return static_cast<bool>(html);
}

std::optional<GallerySection> activitySection(const WidgetConfiguration& widget, const RenderOptions& options,
                                              const DrawingSetup& setup,
                                              const std::filesystem::path& folder) {
  const std::filesystem::path demo = ui::Bundle::mainBundlePath() / "demo";
  // Each file falls back to the demo folder on its own, so giving only attributesFile pairs it
  // with demo/state.json.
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
    // A failed layout is kept as an item of size 0 × 0 with its error as the note, and the loop
    // goes on to the next presentation. A failed PNG write below gives up the whole section, which
    // runPreview turns into kExitUsage.
    if (!laidOut) {
      section.items.push_back({"", name, 0, 0, laidOut.error()});
      continue;
    }
    const std::string file = widget.kind() + "-" + name + ".png";
    if (!ui::renderPng(*laidOut, folder / file, setup.environment.displayScale)) return std::nullopt;
    section.items.push_back({file, name, laidOut->size.width, laidOut->size.height, {}});
  }
  return section;
}

// Each family of a static widget, drawn as the home screen shows it, with the entry in effect now.
GallerySection staticWidgetSection(const WidgetConfiguration& widget, const DrawingSetup& setup,
                                   const std::filesystem::path& folder) {
  GallerySection section{widget.kind(), {}};
  for (WidgetFamily family : widget.families()) {
    // Taken from the device profile before anything is laid out, so a widget that fails still has
    // its size for the page.
    const ui::Size size = setup.profile.widgetSize(family);
    const std::string name(familyName(family));
    const WidgetPresentation presentation{family, setup.profile, setup.environment.displayScale, {}, nullptr};
    auto timeline = widget.timeline(TimelineProviderContext{family, false});
    // Each step runs only if the one before gave a value, so a missing timeline, entry or view all
    // end in the same "could not be drawn" item.
    auto entry = timeline ? entryInEffect(*timeline, Date::now()) : std::nullopt;
    auto laidOut = entry ? layoutWidget(widget, *entry, presentation) : std::nullopt;
    const std::string file = widget.kind() + "-" + name + ".png";
    if (!laidOut || !ui::renderPng(*laidOut, folder / file, presentation.displayScale)) {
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
  const std::filesystem::path folder = options.out;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // An existing folder is no error, and create_directories then returns false; that is why the
  // error code is tested and not the result.
  if (error) {
    std::cerr << "widget-host: cannot create \"" << options.out << "\": " << error.message() << "\n";
    return kExitFailure;
  }
  std::vector<GallerySection> sections;
  for (const auto& widget : widgets) {
    if (widget.activity()) {
      auto section = activitySection(widget, options, *setup, folder);
      if (!section) return kExitUsage;
      sections.push_back(std::move(*section));
    } else {
      sections.push_back(staticWidgetSection(widget, *setup, folder));
    }
  }
  if (!writeIndex(folder, sections, *setup)) {
    std::cerr << "widget-host: cannot write " << (folder / "index.html") << "\n";
    return kExitFailure;
  }
  std::cout << (folder / "index.html").string() << "\n";
  return kExitOk;
}

}  // namespace platform::host
