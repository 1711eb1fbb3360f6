#include "platform/host_drawing/preview_matrix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/foundation/file_read.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/markup.h"
#include "platform/host_drawing/encode_drawing.h"
#include "platform/host_drawing/worker_pool.h"
#include "platform/ui/bundle.h"
#include "platform/widgets/in_place.h"

namespace platform::host_drawing {
namespace {

using namespace widgets;

constexpr const char* kBare = "bare";
constexpr const char* kInPlace = "in place";

std::string points(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 100) / 100);
  return text;
}

// A name as part of a file name: "tinted:3366FF" would read as a URL scheme in the page.
std::string fileSafe(std::string name) {
  for (char& c : name) {
    if (c == ':' || c == '#' || c == '/') c = '-';
  }
  return name;
}

// What a cell's pictures share, and the prefix of their file names: each axis of the matrix that holds more
// than one value, so a one-cell preview keeps the plain names "KIND-PRESENTATION.png".
struct Cell {
  PreviewPicture common;
  std::string prefix;
  host::DrawTarget target;
};

class MatrixDrawing {
 public:
  MatrixDrawing(const PictureSink& sink, std::vector<PreviewPicture>& out) : sink_(sink), out_(out) {}

  // Keeps `laidOut` as the picture `presentation` (`place`) of `kind`; fails with the sink's error.
  Result<void, std::string> keep(const Cell& cell, const std::string& kind, const std::string& presentation,
                                 const char* place, const ui::LayoutResult& laidOut) {
    PreviewPicture picture = cell.common;
    picture.kind = kind;
    picture.presentation = presentation;
    picture.place = place;
    picture.size = laidOut.size;
    picture.file = cell.prefix + fileSafe(kind) + "-" + presentation +
                   (std::string(place) == kInPlace ? "-in-place" : "") + ".png";
    auto bytes = encodeDrawing(laidOut, host::DrawingFormat::png, cell.target.scale);
    if (!bytes) {
      picture.file.clear();
      picture.note = "could not be drawn";
    } else if (auto kept = sink_(picture.file, *bytes); !kept) {
      return kept;
    }
    out_.push_back(std::move(picture));
    return {};
  }

  void leaveOut(const Cell& cell, const std::string& kind, const std::string& presentation, const char* place,
                const std::string& note) {
    PreviewPicture picture = cell.common;
    picture.kind = kind;
    picture.presentation = presentation;
    picture.place = place;
    picture.note = note;
    out_.push_back(std::move(picture));
  }

 private:
  const PictureSink& sink_;
  std::vector<PreviewPicture>& out_;
};

// Every family of the widget, bare and in place; fails with the sink's error.
Result<void, std::string> drawWidgetCell(const WidgetConfiguration& widget, const Cell& cell,
                                         const host::RenderOptions& base, MatrixDrawing& drawing) {
  for (WidgetFamily family : widget.families()) {
    host::RenderOptions options = base;
    options.family = std::string(familyName(family));
    auto drawn = host::drawWidget(widget, options, cell.target);
    if (!drawn) {
      drawing.leaveOut(cell, widget.kind(), options.family, kBare, drawn.error().message);
      continue;
    }
    if (auto kept = drawing.keep(cell, widget.kind(), options.family, kBare, drawn->layout); !kept)
      return kept;
    const auto placed = widgetInPlace(drawn->layout, family, cell.target.device, cell.target.appearance);
    if (auto kept = drawing.keep(cell, widget.kind(), options.family, kInPlace, placed); !kept) return kept;
  }
  return {};
}

struct ActivityData {
  std::any attributes;
  std::any state;
};

// Every presentation of the activity, bare and in place; fails with the sink's error.
Result<void, std::string> drawActivityCell(const WidgetConfiguration& widget, const ActivityData& data,
                                           const Cell& cell, MatrixDrawing& drawing) {
  const ActivityDescription& activity = *widget.activity();
  const std::string& kind = widget.kind();
  const DeviceProfile& device = cell.target.device;
  const ui::Appearance& appearance = cell.target.appearance;
  for (ActivityPresentation presentation : allActivityPresentations()) {
    const std::string name(presentationName(presentation));
    auto laidOut = host::drawActivity(activity, data.attributes, data.state, presentation, cell.target);
    if (!laidOut) {
      // The island's forms do not exist on this phone: one line says so instead of a picture.
      drawing.leaveOut(cell, kind, name, kBare, laidOut.error().message);
      if (presentation != ActivityPresentation::compactTrailing)
        drawing.leaveOut(cell, kind, presentation == ActivityPresentation::compactLeading ? "compact" : name,
                         kInPlace, laidOut.error().message);
      continue;
    }
    if (auto kept = drawing.keep(cell, kind, name, kBare, *laidOut); !kept) return kept;
    std::optional<ui::LayoutResult> placed;
    std::string placedName = name;
    switch (presentation) {
      case ActivityPresentation::lockScreen:
        placed = lockScreenInPlace(*laidOut, device, appearance);
        break;
      case ActivityPresentation::expanded:
        placed = islandInPlace(*laidOut, device, appearance);
        break;
      case ActivityPresentation::compactLeading: {
        // The two compact sides are one island: drawn once, whole, as the pill around the camera.
        auto island = host::drawCompactIsland(activity, data.attributes, data.state, cell.target);
        if (island) placed = islandInPlace(*island, device, appearance);
        placedName = "compact";
        break;
      }
      case ActivityPresentation::compactTrailing:
        break;
      case ActivityPresentation::minimal:
        placed = minimalInPlace(*laidOut, device, appearance);
        break;
    }
    if (placed) {
      if (auto kept = drawing.keep(cell, kind, placedName, kInPlace, *placed); !kept) return kept;
    }
  }
  return {};
}

Result<std::any, host::Refusal> decoded(const host::ActivityDecoder& decode, const std::optional<Json>& given,
                                        const std::string& file, const char* key) {
  Json json;
  if (given) {
    json = *given;
  } else {
    auto text = readWholeFile(ui::Bundle::mainBundlePath() / "demo" / file, kMaxActivityDataBytes);
    if (!text) return host::refused("the bundle's demo " + file + " cannot be read", key);
    auto parsed = parseJson(stringView(*text));
    if (!parsed) return host::refused("the bundle's demo " + file + " is not JSON", key);
    json = std::move(*parsed);
  }
  auto value = host::decodeActivityValue(decode, json);
  if (!value) return host::refused("the " + std::string(key) + " do not decode: " + value.error(), key);
  return std::move(value).value();
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

}  // namespace

Result<PreviewMatrix, host::Refusal> previewMatrixFor(const std::string& devices,
                                                      const std::string& appearances,
                                                      std::vector<std::string> languages,
                                                      host::RenderOptions base) {
  PreviewMatrix matrix;
  if (devices.empty()) {
    matrix.devices.push_back(base.device.empty() ? defaultDeviceProfile().name : base.device);
  } else if (devices == "all") {
    for (const auto& profile : deviceProfiles()) matrix.devices.push_back(profile.name);
  } else {
    for (auto& name : host::commaSeparated(devices)) {
      if (!deviceProfileNamed(name)) {
        std::string known;
        for (const auto& profile : deviceProfiles()) known += (known.empty() ? "" : ", ") + profile.name;
        return host::refused("--devices: unknown device \"" + name + "\" (all, or some of " + known + ")",
                             "devices");
      }
      if (std::find(matrix.devices.begin(), matrix.devices.end(), name) == matrix.devices.end())
        matrix.devices.push_back(std::move(name));
    }
  }
  for (const auto& name : host::commaSeparated(appearances.empty() ? "light" : appearances)) {
    auto appearance = ui::appearanceNamed(name);
    if (!appearance) {
      return host::refused(
          "--appearances: \"" + name + "\" is not one of " + std::string(ui::appearanceNames()),
          "appearances");
    }
    const std::string canonical = ui::appearanceName(*appearance);
    if (std::find(matrix.appearances.begin(), matrix.appearances.end(), canonical) ==
        matrix.appearances.end())
      matrix.appearances.push_back(canonical);
  }
  for (auto& language : languages) {
    if (std::find(matrix.languages.begin(), matrix.languages.end(), language) == matrix.languages.end())
      matrix.languages.push_back(std::move(language));
  }
  matrix.base = std::move(base);
  return matrix;
}

Result<std::vector<PreviewPicture>, host::Refusal> drawPreviewMatrix(
    const std::vector<WidgetConfiguration>& widgets, const PreviewMatrix& matrix, const PictureSink& sink,
    unsigned workers) {
  const std::vector<std::string> rows =
      matrix.languages.empty() ? std::vector<std::string>{""} : matrix.languages;
  const std::string time = formatISO8601(Date::now(), currentTimeZoneId());
  // The cells in page order; each is drawn whole by one worker, in the device settings of this thread.
  struct CellAxes {
    const std::string& device;
    const std::string& language;
    const std::string& appearance;
  };
  std::vector<CellAxes> cells;
  for (const auto& device : matrix.devices)
    for (const auto& language : rows)
      for (const auto& appearance : matrix.appearances) cells.push_back({device, language, appearance});
  // The settings in force here, which outlive the workers (a scope a worker opens points elsewhere).
  const DeviceSettings& settingsHere = deviceSettings();
  std::mutex sinkMutex;
  const PictureSink sharedSink = [&](const std::string& file, const Data& bytes) {
    std::lock_guard lock(sinkMutex);
    return sink(file, bytes);
  };
  std::vector<std::vector<PreviewPicture>> drawn(cells.size());
  std::vector<Result<void, host::Refusal>> outcomes(cells.size());
  std::atomic<bool> stopped = false;  // after a refusal, cells not started are left alone
  auto drawCell = [&](std::size_t k) -> Result<void, host::Refusal> {
    const CellAxes& axes = cells[k];
    DeviceSettings settings = settingsHere;
    if (!axes.language.empty()) settings.languages = {axes.language};
    const ScopedDeviceSettings scope(settings);
    MatrixDrawing drawing(sharedSink, drawn[k]);
    host::RenderOptions options = matrix.base;
    options.device = axes.device;
    options.appearance = axes.appearance;
    auto target = host::drawTargetFor(options);
    if (!target) return Failure{target.error()};
    Cell cell{{}, {}, *target};
    cell.common.device = axes.device;
    cell.common.language = axes.language.empty() ? joined(settings.languages.empty()
                                                              ? std::vector<std::string>{currentLocaleId()}
                                                              : settings.languages)
                                                 : axes.language;
    cell.common.localization = currentLocalization();
    cell.common.appearance = axes.appearance;
    cell.common.time = time;
    cell.common.scale = target->scale;
    if (matrix.devices.size() > 1) cell.prefix += axes.device + "_";
    if (matrix.languages.size() > 1) cell.prefix += fileSafe(axes.language) + "_";
    if (matrix.appearances.size() > 1) cell.prefix += fileSafe(axes.appearance) + "_";
    // Decoded in the cell's settings: a state's dates read in its zone and locale.
    std::map<std::string, ActivityData> activityData;
    for (const auto& widget : widgets) {
      Result<void, std::string> kept;
      if (widget.activity()) {
        auto found = activityData.find(widget.kind());
        if (found == activityData.end()) {
          const ActivityDescription& activity = *widget.activity();
          auto attributes =
              decoded(activity.decodeAttributes, matrix.attributes, "attributes.json", "attributes");
          if (!attributes) return Failure{attributes.error()};
          auto state = decoded(activity.decodeState, matrix.state, "state.json", "state");
          if (!state) return Failure{state.error()};
          found = activityData.emplace(widget.kind(), ActivityData{std::move(*attributes), std::move(*state)})
                      .first;
        }
        kept = drawActivityCell(widget, found->second, cell, drawing);
      } else {
        kept = drawWidgetCell(widget, cell, matrix.base, drawing);
      }
      if (!kept) return host::refused(kept.error(), "out", kExitFailure);
    }
    return {};
  };
  runOnWorkers(cells.size(), workers, [&](std::size_t k) {
    if (stopped) return;
    outcomes[k] = drawCell(k);
    if (!outcomes[k]) stopped = true;
  });
  std::vector<PreviewPicture> out;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (!outcomes[k]) return Failure{outcomes[k].error()};
    for (auto& picture : drawn[k]) out.push_back(std::move(picture));
  }
  return out;
}

std::string previewPage(const std::vector<PreviewPicture>& pictures, const PreviewMatrix& matrix) {
  // Sections, rows and columns in the order the matrix drew them.
  std::vector<std::string> sections, rows, columns;
  std::map<std::string, std::map<std::string, std::map<std::string, const PreviewPicture*>>> cells;
  auto remember = [](std::vector<std::string>& list, const std::string& key) {
    if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
  };
  for (const auto& picture : pictures) {
    const std::string section = picture.kind + " · " + picture.presentation + " · " + picture.place;
    const std::string row = picture.device + "\n" + picture.language;
    remember(sections, section);
    remember(rows, row);
    remember(columns, picture.appearance);
    cells[section][row][picture.appearance] = &picture;
  }
  std::ostringstream html;
  html << "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>widget-host "
          "preview</title>\n"
       << "<style>body{font-family:sans-serif;background:#d9d9de;margin:24px}"
          "table{border-collapse:collapse;margin-bottom:32px}th,td{padding:8px 14px 8px 0;vertical-align:top;"
          "text-align:left}th{font-size:13px;white-space:pre-line}figure{margin:0}"
          "figcaption{font-size:11px;color:#222;margin-top:6px}img{display:block}"
          ".note{font-size:12px;color:#a00;max-width:220px}</style></head><body>\n"
       << "<h1>widget-host preview</h1>\n<p>" << pictures.size()
       << " pictures. Devices: " << escapedMarkup(joined(matrix.devices)) << ". Languages: "
       << escapedMarkup(matrix.languages.empty() ? "the device's own" : joined(matrix.languages))
       << ". Appearances: " << escapedMarkup(joined(matrix.appearances))
       << ". Each picture is shown at its size in points.</p>\n";
  for (const auto& section : sections) {
    html << "<h2>" << escapedMarkup(section) << "</h2>\n<table><tr><th></th>";
    for (const auto& column : columns) html << "<th>" << escapedMarkup(column) << "</th>";
    html << "</tr>\n";
    for (const auto& row : rows) {
      html << "<tr><th>" << escapedMarkup(row) << "</th>";
      for (const auto& column : columns) {
        html << "<td>";
        const auto& byRow = cells[section][row];
        if (auto found = byRow.find(column); found != byRow.end()) {
          const PreviewPicture& picture = *found->second;
          if (picture.file.empty()) {
            html << "<p class=\"note\">" << escapedMarkup(picture.note) << "</p>";
          } else {
            html << "<figure><img src=\"" << escapedMarkup(picture.file) << "\" width=\""
                 << points(picture.size.width) << "\" height=\"" << points(picture.size.height)
                 << "\" loading=\"lazy\" decoding=\"async\" alt=\""
                 << escapedMarkup(picture.kind + " " + picture.presentation) << "\"><figcaption>"
                 << escapedMarkup(picture.device + " · " + picture.language + " · " + picture.appearance)
                 << "<br>" << escapedMarkup(picture.time) << " · " << points(picture.size.width) << " × "
                 << points(picture.size.height) << " pt</figcaption></figure>";
          }
        }
        html << "</td>";
      }
      html << "</tr>\n";
    }
    html << "</table>\n";
  }
  html << "</body></html>\n";
  return html.str();
}

Json previewManifest(const std::vector<PreviewPicture>& pictures) {
  Json drawn = Json::array();
  Json omitted = Json::array();
  for (const auto& picture : pictures) {
    Json item = {{"kind", picture.kind},
                 {"presentation", picture.presentation},
                 {"place", picture.place},
                 {"device", picture.device},
                 {"language", picture.language},
                 {"localization", picture.localization},
                 {"appearance", picture.appearance},
                 {"time", picture.time}};
    if (picture.file.empty()) {
      item["note"] = picture.note;
      omitted.push_back(std::move(item));
      continue;
    }
    item["file"] = picture.file;
    item["width"] = picture.size.width;
    item["height"] = picture.size.height;
    item["scale"] = picture.scale;
    drawn.push_back(std::move(item));
  }
  return Json{{"pictures", std::move(drawn)}, {"omitted", std::move(omitted)}};
}

}  // namespace platform::host_drawing
