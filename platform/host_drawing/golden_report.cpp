#include "platform/host_drawing/golden_report.h"

#include <cstdio>
#include <sstream>

#include "platform/encoding/base64.h"
#include "platform/foundation/markup.h"

namespace platform::host_drawing {
namespace {

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string failureText(const GoldenCaseResult& result) {
  std::string text;
  for (const auto& picture : result.pictures) {
    if (!picture.passed) text += picture.file + ": " + picture.line + "\n";
  }
  return text;
}

// A case's parameters as "device iphone-6.1 · appearance tinted · …", in the order the cases file names
// them; the presentation's index is for tools, not for people.
std::vector<std::pair<std::string, std::string>> parameterList(const Json& parameters) {
  static constexpr const char* kOrder[] = {"kind",     "family",  "presentation", "label",
                                           "device",   "locale",  "languages",    "appearance",
                                           "timeZone", "instant", "scale"};
  std::vector<std::pair<std::string, std::string>> list;
  for (const char* key : kOrder) {
    auto found = parameters.find(key);
    if (found == parameters.end()) continue;
    list.emplace_back(key, found->is_string() ? found->get<std::string>() : found->dump());
  }
  return list;
}

std::string caption(const Json& parameters) {
  std::string text;
  for (const auto& [key, value] : parameterList(parameters))
    text += (text.empty() ? "" : " \u00b7 ") + key + " " + value;
  return text;
}

std::string image(const Data& bytes, const std::string& alt) {
  if (bytes.empty()) return "<div class=\"none\">no " + escapedMarkup(alt) + "</div>";
  return "<img alt=\"" + escapedMarkup(alt) + "\" src=\"data:image/png;base64," +
         encoding::base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) +
         "\">";
}

}  // namespace

std::string junitXml(const std::vector<GoldenCaseResult>& results, const std::vector<std::string>& notes) {
  long failures = 0;
  double total = 0;
  for (const auto& result : results) {
    failures += result.failed() ? 1 : 0;
    total += result.seconds;
  }
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n<testsuite name=\"goldens\" tests=\""
      << results.size() << "\" failures=\"" << failures << "\" errors=\"0\" time=\"" << seconds(total)
      << "\">\n";
  // The common JUnit schema (the one CI servers validate against) gives a testcase no properties: a case's
  // parameters are its system-out, one "key: value" line each, and the run's notes the suite's, after its
  // cases, where the schema puts it.
  for (const auto& result : results) {
    xml << "<testcase classname=\"goldens\" name=\"" << escapedMarkup(result.name) << "\" time=\""
        << seconds(result.seconds) << "\">\n";
    if (result.failed()) {
      const std::string text = failureText(result);
      xml << "<failure type=\"" << escapedMarkup(result.status) << "\" message=\""
          << escapedMarkup(text.substr(0, text.find('\n'))) << "\">" << escapedMarkup(text) << "</failure>\n";
    }
    std::string parameters;
    for (const auto& [key, value] : parameterList(result.parameters)) parameters += key + ": " + value + "\n";
    xml << "<system-out>" << escapedMarkup(parameters) << "</system-out>\n</testcase>\n";
  }
  if (!notes.empty()) {
    std::string text;
    for (const auto& note : notes) text += note + "\n";
    xml << "<system-out>" << escapedMarkup(text) << "</system-out>\n";
  }
  xml << "</testsuite>\n</testsuites>\n";
  return xml.str();
}

std::string htmlReport(const std::vector<GoldenCaseResult>& results, const std::vector<std::string>& notes) {
  long failures = 0;
  for (const auto& result : results) failures += result.failed() ? 1 : 0;
  std::ostringstream html;
  html << "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>widget-host goldens"
          "</title>\n<style>body{font-family:sans-serif;background:#eee;margin:24px}"
          ".case{background:#fff;margin:12px 0;padding:12px;border-left:6px solid #3a3}"
          ".case.failed{border-color:#c22}.row{display:flex;gap:16px;flex-wrap:wrap;align-items:flex-start}"
          "figure{margin:0}figcaption{font-size:12px}img{max-width:420px;background:"
          "repeating-conic-gradient(#ddd 0 25%,#fff 0 50%) 0 0/16px 16px}"
          ".params{font:12px monospace;color:#444}.none{color:#a00;font-size:12px}"
          "body.only-failures .case:not(.failed){display:none}</style></head><body>\n"
       << "<h1>widget-host goldens</h1>\n<p>" << results.size() << " cases, " << failures << " failed. "
       << "<label><input type=\"checkbox\" onchange=\"document.body.classList.toggle('only-failures',"
          "this.checked)\"> failures only</label></p>\n";
  for (const auto& note : notes) html << "<p class=\"none\">" << escapedMarkup(note) << "</p>\n";
  // The failures first, each a link to its section: one failure among hundreds of cases is found at once.
  if (failures > 0) {
    html << "<ul class=\"summary\">\n";
    for (std::size_t k = 0; k < results.size(); ++k) {
      if (!results[k].failed()) continue;
      const std::string text = failureText(results[k]);
      html << "<li><a href=\"#case-" << k << "\">" << escapedMarkup(results[k].name) << "</a> — "
           << escapedMarkup(text.substr(0, text.find('\n'))) << "</li>\n";
    }
    html << "</ul>\n";
  }
  for (std::size_t k = 0; k < results.size(); ++k) {
    const GoldenCaseResult& result = results[k];
    html << "<section id=\"case-" << k << "\" class=\"case" << (result.failed() ? " failed" : "") << "\"><h2>"
         << escapedMarkup(result.name) << " — " << escapedMarkup(result.status)
         << "</h2>\n<p class=\"params\">" << escapedMarkup(caption(result.parameters)) << "</p>\n";
    for (const auto& picture : result.pictures) {
      if (picture.passed) continue;
      // The first figure flips between golden and actual on a click: small moves show better in place.
      html << "<p>" << escapedMarkup(picture.file) << ": " << escapedMarkup(picture.line) << "</p>\n"
           << "<div class=\"row\"><figure onclick=\"for(const i of this.querySelectorAll('img'))"
              "i.hidden=!i.hidden\">"
           << image(picture.golden, "golden") << image(picture.actual, "actual").insert(4, " hidden")
           << "<figcaption>golden / actual (click to flip)</figcaption></figure>"
           << "<figure>" << image(picture.golden, "golden") << "<figcaption>golden</figcaption></figure>"
           << "<figure>" << image(picture.actual, "actual") << "<figcaption>actual</figcaption></figure>"
           << "<figure>" << image(picture.diff, "diff") << "<figcaption>diff</figcaption></figure></div>\n";
    }
    html << "</section>\n";
  }
  html << "</body></html>\n";
  return html.str();
}

}  // namespace platform::host_drawing
