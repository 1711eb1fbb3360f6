#pragma once

// The cases file of `widget-host goldens`: presentations and the axes they are drawn along, expanded into
// one case per combination, each with a stable name that is also its golden's file name.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/json.h"
#include "platform/foundation/result.h"

namespace platform::host_drawing {

// How far a drawing may stray from its golden: a pixel differs when one of its channels moves by more than
// `channel`; a case matches while at most max(`pixels`, `ratio` x its pixel count) pixels differ.
struct GoldenTolerance {
  int channel = 16;
  long pixels = 0;
  double ratio = 0.0005;
  long allowedOf(long total) const;
};

// One drawing of the matrix. An empty axis value keeps the command line's default (and is left out of the
// name).
struct GoldenCase {
  std::string name;
  std::string kind;
  std::string family;        // widgets
  std::string presentation;  // Live Activities
  std::string device, timeZone, instant, locale;
  std::string languages;   // preferred languages in order, as --languages takes them ("ar,en")
  std::string appearance;  // as ui::appearanceName writes it ("dark", "tinted:3366FF")
  std::optional<double> scale;
  Json store = Json::object();  // widgets: the store's values, as a render request's body carries them
  Json attributes, state, previousState;
  int frames = 0;  // with a previous state: the transition's frames, each its own golden
  GoldenTolerance tolerance;
  Json parameters;  // every parameter, for reports
};

// The cases of the file's text, in file order; the error is one line naming what is wrong (two cases of the
// same name are named both, with the presentations they came from).
Result<std::vector<GoldenCase>, std::string> parseGoldenCases(const std::string& text);
Result<std::vector<GoldenCase>, std::string> readGoldenCases(const std::filesystem::path& path);

// Whether `name` matches the `--only` pattern: shell wildcards (* and ?) over the whole name.
bool goldenNameMatches(const std::string& pattern, const std::string& name);

}  // namespace platform::host_drawing
