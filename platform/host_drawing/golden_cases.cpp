#include "platform/host_drawing/golden_cases.h"

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/file_read.h"
#include "platform/ui/appearance.h"

namespace platform::host_drawing {
namespace {

// A cases file lists a few hundred presentations at most; the cap keeps a wrong file from filling memory.
constexpr std::size_t kCasesFileCap = 8u << 20;

// The axes a case expands along, in the order their values join a case's name, each a list of texts (scales
// of numbers) and the parameter it sets. Absent or empty: one value, the command line's default.
struct Axis {
  const char* name;
  const char* parameter;
  std::string GoldenCase::*field;  // none for scales, the one number
};
constexpr Axis kAxes[] = {{"devices", "device", &GoldenCase::device},
                          {"locales", "locale", &GoldenCase::locale},
                          {"languages", "languages", &GoldenCase::languages},
                          {"appearances", "appearance", &GoldenCase::appearance},
                          {"timeZones", "timeZone", &GoldenCase::timeZone},
                          {"instants", "instant", &GoldenCase::instant},
                          {"scales", "scale", nullptr}};

bool isAxis(const std::string& name) {
  return std::any_of(std::begin(kAxes), std::end(kAxes), [&](const Axis& axis) { return name == axis.name; });
}

// A name part as a file name can carry it: letters, digits, '.', '-' and '_'; anything else becomes '_'
// ("America/New_York" -> "America_New_York"), the instant's colons are dropped, and a tint's becomes '-'
// ("tinted:3366FF" -> "tinted-3366FF").
std::string namePart(const std::string& text) {
  std::string out;
  const bool tint = text.starts_with("tinted:");
  for (char c : text) {
    if (c == ':') {
      if (tint) out += '-';
      continue;
    }
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    out += plain ? c : '_';
  }
  return out;
}

std::string scaleText(double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%gx", scale);
  return text;
}

Result<GoldenTolerance, std::string> toleranceFrom(const Json& json, GoldenTolerance base,
                                                   const std::string& where) {
  if (json.is_null()) return base;
  if (!json.is_object()) return Failure{where + ": tolerance must be an object"};
  // An allowance named here replaces both inherited ones: "pixels": 10 means ten, not ten or the ratio's.
  if (json.contains("pixels") || json.contains("ratio")) base.pixels = 0, base.ratio = 0;
  for (const auto& [key, value] : json.items()) {
    if (key == "channel" && value.is_number_integer() && value.get<int>() >= 0 && value.get<int>() <= 255) {
      base.channel = value.get<int>();
    } else if (key == "pixels" && value.is_number_integer() && value.get<long>() >= 0) {
      base.pixels = value.get<long>();
    } else if (key == "ratio" && value.is_number() && value.get<double>() >= 0 && value.get<double>() <= 1) {
      base.ratio = value.get<double>();
    } else {
      return Failure{where + ": tolerance \"" + key +
                     "\" must be channel (0-255), pixels (a count) or ratio (0 to 1)"};
    }
  }
  return base;
}

// The values of each axis: the presentation's own where it names the axis, else the file's.
Result<std::map<std::string, std::vector<Json>>, std::string> axesFor(const Json& fileAxes, const Json& own,
                                                                      const std::string& where) {
  std::map<std::string, std::vector<Json>> axes;
  for (const Json* source : {&fileAxes, &own}) {
    if (source->is_null()) continue;
    if (!source->is_object()) return Failure{where + ": axes must be an object"};
    for (const auto& [key, values] : source->items()) {
      if (!isAxis(key))
        return Failure{where + ": unknown axis \"" + key +
                       "\" (devices, locales, languages, appearances, timeZones, instants, scales)"};
      if (!values.is_array()) return Failure{where + ": axis \"" + key + "\" must be an array"};
      std::vector<Json> list;
      for (const auto& value : values) {
        const bool ok = key == "scales" ? (value.is_number() && value.get<double>() > 0) : value.is_string();
        if (!ok)
          return Failure{where + ": axis \"" + key + "\" holds " + value.dump() + ", not a " +
                         (key == "scales" ? "positive number" : "text")};
        if (key == "appearances") {
          // Read here, not when drawing: a misspelt appearance is bad input before any case is drawn, and
          // "Tinted:#3366ff" and "tinted:3366FF" are one case with one name.
          auto appearance = ui::appearanceNamed(value.get<std::string>());
          if (!appearance)
            return Failure{where + ": appearance " + value.dump() + " is not one of " +
                           std::string(ui::appearanceNames())};
          list.push_back(ui::appearanceName(*appearance));
          continue;
        }
        list.push_back(value);
      }
      axes[key] = std::move(list);
    }
  }
  for (const Axis& axis : kAxes) {
    if (axes[axis.name].empty()) axes[axis.name] = {Json()};
  }
  return axes;
}

std::string textOf(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Result<std::vector<GoldenCase>, std::string> expand(const Json& entry, const Json& fileAxes,
                                                    const GoldenTolerance& fileTolerance, std::size_t index) {
  const std::string where = "presentations[" + std::to_string(index) + "]";
  if (!entry.is_object()) return Failure{where + " must be an object"};
  static const std::vector<std::string> known = {"kind",   "family",     "presentation", "label",
                                                 "store",  "attributes", "state",        "previousState",
                                                 "frames", "axes",       "tolerance",    "comment"};
  for (const auto& [key, value] : entry.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end())
      return Failure{where + ": unknown key \"" + key + "\""};
    if ((key == "kind" || key == "family" || key == "presentation" || key == "label") && !value.is_string())
      return Failure{where + ": " + key + " must be a text"};
  }
  GoldenCase base;
  base.kind = textOf(entry, "kind");
  if (base.kind.empty()) return Failure{where + " has no kind"};
  base.family = textOf(entry, "family");
  base.presentation = textOf(entry, "presentation");
  const std::string label = textOf(entry, "label");
  if (entry.contains("store")) {
    if (!entry["store"].is_object()) return Failure{where + ": store must be an object"};
    base.store = entry["store"];
  }
  if (entry.contains("attributes")) base.attributes = entry["attributes"];
  if (entry.contains("state")) base.state = entry["state"];
  if (entry.contains("previousState")) {
    base.previousState = entry["previousState"];
    base.frames = 4;
  }
  if (entry.contains("frames")) {
    const Json& frames = entry["frames"];
    if (!frames.is_number_integer() || frames.get<int>() < 1 || frames.get<int>() > 60 ||
        base.previousState.is_null())
      return Failure{where + ": frames must be a whole number from 1 to 60, with a previousState"};
    base.frames = frames.get<int>();
  }
  auto tolerance = toleranceFrom(entry.value("tolerance", Json()), fileTolerance, where);
  if (!tolerance) return Failure{tolerance.error()};
  base.tolerance = *tolerance;
  auto axes = axesFor(fileAxes, entry.value("axes", Json()), where);
  if (!axes) return Failure{axes.error()};

  // Every combination, the last axis turning fastest: `at` counts through the values like an odometer.
  std::vector<GoldenCase> cases;
  std::vector<std::size_t> at(std::size(kAxes), 0);
  for (bool more = true; more;) {
    GoldenCase one = base;
    one.parameters = {{"kind", one.kind}, {"presentationIndex", index}};
    std::vector<std::string> parts = {one.kind};
    for (const auto& [key, part] :
         {std::pair{"family", one.family}, {"presentation", one.presentation}, {"label", label}}) {
      if (part.empty()) continue;
      parts.push_back(part);
      one.parameters[key] = part;
    }
    for (std::size_t a = 0; a < std::size(kAxes); ++a) {
      const Json& value = (*axes)[kAxes[a].name][at[a]];
      if (value.is_null()) continue;
      if (kAxes[a].field) {
        one.*kAxes[a].field = value.get<std::string>();
        parts.push_back(value.get<std::string>());
      } else {
        one.scale = value.get<double>();
        parts.push_back(scaleText(*one.scale));
      }
      one.parameters[kAxes[a].parameter] = value;
    }
    for (const auto& part : parts) one.name += (one.name.empty() ? "" : "-") + namePart(part);
    cases.push_back(std::move(one));
    more = false;
    for (std::size_t a = std::size(kAxes); a-- > 0;) {
      if (++at[a] < (*axes)[kAxes[a].name].size()) {
        more = true;
        break;
      }
      at[a] = 0;
    }
  }
  return cases;
}

}  // namespace

long GoldenTolerance::allowedOf(long total) const {
  return std::max(pixels, static_cast<long>(std::floor(ratio * static_cast<double>(total))));
}

Result<std::vector<GoldenCase>, std::string> parseGoldenCases(const std::string& text) {
  auto json = parseJson(text);
  if (!json) return Failure{"the cases file is not JSON: " + json.error()};
  if (!json->is_object()) return Failure{"the cases file must be a JSON object"};
  for (const auto& [key, value] : json->items()) {
    if (key != "presentations" && key != "axes" && key != "tolerance" && key != "comment")
      return Failure{"unknown key \"" + key + "\" (presentations, axes, tolerance, comment)"};
  }
  auto tolerance = toleranceFrom(json->value("tolerance", Json()), GoldenTolerance{}, "the file");
  if (!tolerance) return Failure{tolerance.error()};
  const Json presentations = json->value("presentations", Json());
  if (!presentations.is_array() || presentations.empty())
    return Failure{"the cases file needs a non-empty \"presentations\" array"};
  std::vector<GoldenCase> cases;
  std::map<std::string, std::size_t> seen;  // name -> presentation it came from
  for (std::size_t k = 0; k < presentations.size(); ++k) {
    auto expanded = expand(presentations[k], json->value("axes", Json()), *tolerance, k);
    if (!expanded) return Failure{expanded.error()};
    for (auto& one : *expanded) {
      if (auto [it, added] = seen.emplace(one.name, k); !added) {
        return Failure{"two cases are named \"" + one.name + "\": presentations[" +
                       std::to_string(it->second) + "] and presentations[" + std::to_string(k) +
                       "]; give one a \"label\""};
      }
      cases.push_back(std::move(one));
    }
  }
  return cases;
}

Result<std::vector<GoldenCase>, std::string> readGoldenCases(const std::filesystem::path& path) {
  auto bytes = readWholeFile(path, kCasesFileCap);
  if (!bytes) return Failure{bytes.error().description};
  return parseGoldenCases(std::string(stringView(*bytes)));
}

bool goldenNameMatches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

}  // namespace platform::host_drawing
