#pragma once

// The preview as a matrix: every presentation of every widget, bare and in its place on the phone, for each
// device, language and appearance asked for. The command line writes the pictures, a page and a manifest
// into a folder; the render service answers the same files as a zip or the manifest alone (one path, so the
// same inputs give the same files).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/json.h"
#include "platform/host/drawing.h"
#include "platform/ui/appearance.h"

namespace platform::host_drawing {

// What to draw: the devices, the languages (each a row; none: one row in the device's own languages) and
// the appearances (each a column); `base` gives the scale, system version and bundle; the activity's data is
// JSON as its files hold it (none: the bundle's demo files).
struct PreviewMatrix {
  std::vector<std::string> devices;
  std::vector<std::string> languages;
  std::vector<std::string> appearances;
  host::RenderOptions base;
  std::optional<Json> attributes;
  std::optional<Json> state;

  std::size_t cells() const {
    return devices.size() * std::max<std::size_t>(1, languages.size()) * appearances.size();
  }
};

// `devices` ("all" or a comma-separated list of profiles; empty: the default one) and `appearances` (a
// comma-separated list of appearanceNamed's names; empty: light) checked into `matrix`; the refusal names
// the flag.
Result<PreviewMatrix, host::Refusal> previewMatrixFor(const std::string& devices,
                                                      const std::string& appearances,
                                                      std::vector<std::string> languages,
                                                      host::RenderOptions base);

// One picture of the matrix and the parameters it was drawn with. `file` is empty when the presentation does
// not exist there (an island form on a phone without an island); `note` then says so in one line.
struct PreviewPicture {
  std::string file;
  std::string kind;
  std::string presentation;  // a family ("small") or an activity presentation ("compact-leading")
  std::string place;         // "bare" or "in place"
  std::string device;
  std::string language;
  std::string localization;  // the bundle's localization that ran for `language`
  std::string appearance;
  std::string time;  // the device's now, ISO 8601 in its zone
  ui::Size size;
  double scale = 3;
  std::string note;
};

// Receives each picture's bytes under its file name; fails with why they could not be kept.
using PictureSink = std::function<Result<void, std::string>(const std::string& file, const Data& bytes)>;

// Draws the matrix in the device settings in force (clock, zone, locale, store) and hands every PNG to
// `sink`; the pictures in page order. Cells are drawn on `workers` threads (the sink is called by one at a
// time); the same inputs give the same files on any number. A refusal names the input at fault (the first
// in page order); a sink's error has status 1.
Result<std::vector<PreviewPicture>, host::Refusal> drawPreviewMatrix(
    const std::vector<widgets::WidgetConfiguration>& widgets, const PreviewMatrix& matrix,
    const PictureSink& sink, unsigned workers = 1);

// The page: a table per presentation, a row per device and language, a column per appearance; pictures
// load lazily and are sized in points; nothing outside the files the matrix wrote is needed.
std::string previewPage(const std::vector<PreviewPicture>& pictures, const PreviewMatrix& matrix);
// {"pictures": [...every drawn picture with its parameters...], "omitted": [...with the note...]}.
Json previewManifest(const std::vector<PreviewPicture>& pictures);

}  // namespace platform::host_drawing
