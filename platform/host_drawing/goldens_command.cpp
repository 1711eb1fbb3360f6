#include "platform/host_drawing/goldens_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>

#include "platform/codecs/encode_png.h"
#include "platform/drawing/fallback_font_files.h"
#include "platform/drawing/renderer.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/file_write.h"
#include "platform/foundation/usable_cpus.h"
#include "platform/host/drawing.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/golden_cases.h"
#include "platform/host_drawing/golden_compare.h"
#include "platform/host_drawing/golden_fingerprint.h"
#include "platform/host_drawing/golden_report.h"
#include "platform/host_drawing/worker_pool.h"
#include "platform/ui/bundle.h"

namespace platform::host_drawing {
namespace {

using namespace widgets;

// A golden is a widget or a frame of a few hundred KB; anything far larger in the folder is not one.
constexpr std::uint64_t kGoldenFileCap = 32u << 20;
constexpr const char* kFingerprintFile = "fingerprint.json";
// A case without a zone or locale axis draws in these, whatever the host's.
constexpr const char* kDefaultZone = "UTC";
constexpr const char* kDefaultLocale = "en_US";

struct Picture {
  std::string file;
  codecs::DecodedImage pixels;
};

// A golden, or a failure's actual picture, as the smallest PNG of its pixels (a palette where the picture
// allows): the same pixels give the same bytes, so a re-recorded folder changes only where pictures did.
Result<Data, host::Refusal> compactPng(const Picture& picture) {
  auto png = codecs::encodeCompactPng(picture.pixels);
  if (!png) return host::refused("could not encode " + picture.file, "cases", kExitFailure);
  return std::move(*png);
}

// The case's pictures as `render` draws them: the device's clock, zone and locale, and for a widget the
// store's values, set on this thread for the drawing only. A transition draws one picture per frame.
// The bundle was fixed once, before the workers started: it is the process's, not a thread's.
Result<std::vector<Picture>, host::Refusal> drawCase(const std::vector<WidgetConfiguration>& widgets,
                                                     const GoldenCase& one) {
  // A golden must draw the same on every host: what a case leaves out is fixed here, never taken from the
  // host's LANG, TZ or clock (a widget drawn at the wall clock would change every day).
  if (one.instant.empty())
    return host::refused(one.name + " has no instant: give the file or the presentation an \"instants\" axis",
                         "cases");
  auto settings = host::deviceSettingsFor({one.instant, one.timeZone.empty() ? kDefaultZone : one.timeZone,
                                           one.locale.empty() ? kDefaultLocale : one.locale, one.languages},
                                          deviceSettings());
  if (!settings) return Failure{settings.error()};
  const ScopedDeviceSettings device(*settings);
  host::RenderOptions options;
  options.kind = one.kind;
  options.family = one.family;
  options.device = one.device;
  options.appearance = one.appearance;
  options.scale = one.scale;
  if (!one.presentation.empty()) options.presentation = one.presentation;
  auto target = host::drawTargetFor(options);
  if (!target) return Failure{target.error()};
  const WidgetConfiguration* widget = widgetOfKind(widgets, one.kind);
  if (!widget) return host::refused("unknown kind \"" + one.kind + "\" (see widget-host list)", "kind");

  std::vector<ui::LayoutResult> layouts;
  if (const ActivityDescription* activity = widget->activity().get()) {
    auto presentation = host::activityPresentationFor(options);
    if (!presentation) return Failure{presentation.error()};
    auto attributes = host::decodeActivityValue(activity->decodeAttributes, one.attributes);
    if (!attributes)
      return host::refused("the attributes do not decode: " + attributes.error(), "attributes");
    auto state = host::decodeActivityValue(activity->decodeState, one.state);
    if (!state) return host::refused("the state does not decode: " + state.error(), "state");
    auto laidOut = host::drawActivity(*activity, *attributes, *state, *presentation, *target);
    if (!laidOut) return Failure{laidOut.error()};
    if (one.previousState.is_null()) {
      layouts.push_back(std::move(*laidOut));
    } else {
      auto previous = host::decodeActivityValue(activity->decodeState, one.previousState);
      if (!previous)
        return host::refused("the previous state does not decode: " + previous.error(), "previousState");
      auto frames = host::transitionFrames(*activity, *attributes, *previous, *laidOut, *presentation,
                                           *target, one.frames);
      if (!frames) return Failure{frames.error()};
      layouts = std::move(*frames);
    }
  } else {
    auto values = host::storedValuesFromJson(one.store);
    if (!values) return Failure{values.error()};
    const UserDefaults::ScopedValues store(std::move(*values));
    auto drawn = host::drawWidget(*widget, options, *target);
    if (!drawn) return Failure{drawn.error()};
    layouts.push_back(std::move(drawn->layout));
  }
  // Pixels, not a PNG: verifying compares pixels, and only a golden or a failure is encoded. They are the
  // pixels `render` writes (renderPngData draws the same bands).
  std::vector<Picture> pictures;
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    char frame[32];
    std::snprintf(frame, sizeof frame, ".frame-%02zu", k);
    pictures.push_back({one.name + (layouts.size() > 1 ? frame : "") + ".png",
                        drawing::renderPixels(layouts[k], target->scale)});
  }
  return pictures;
}

std::filesystem::path failuresFolder(const GoldensOptions& options) {
  if (!options.failures.empty()) return options.failures;
  std::filesystem::path goldens = std::filesystem::path(options.goldens).lexically_normal();
  if (goldens.filename().empty()) goldens = goldens.parent_path();
  return goldens.parent_path() / (goldens.filename().string() + "-failures");
}

// Compares one picture with its golden; a failure writes the actual and the diff beside each other into
// `failures` and, for a report (`keep`), holds the three pictures until it is written.
GoldenPictureResult verifyPicture(const Picture& picture, const Data& goldenBytes,
                                  const GoldenTolerance& tolerance, const OutputFolder& failures, bool keep) {
  GoldenPictureResult result{picture.file, true, {}, {}, {}, {}};
  const auto& actual = picture.pixels;
  // PNG keeps straight colours and the decoder premultiplies them back rounding to nearest, as Cairo does,
  // so a golden recorded from these pixels decodes to exactly them.
  auto golden = codecs::decodeImage(goldenBytes);
  // The report shows the golden as this run decoded it, re-encoded: never the file's own bytes, which
  // need not be a picture at all.
  Data decodedGolden;
  if (!golden) {
    result.passed = false;
    result.line = "the golden is not a PNG this host decodes";
  } else {
    if (keep) decodedGolden = codecs::encodeCompactPng(*golden).value_or(Data());
    const PixelComparison comparison = comparePixels(*golden, actual, tolerance.channel);
    const long allowed = tolerance.allowedOf(comparison.total);
    if (comparison.sameSize && comparison.differing <= allowed) return result;
    result.passed = false;
    result.line =
        describeComparison(comparison, *golden, actual) + " (" + std::to_string(allowed) + " allowed)";
    if (comparison.diff) {
      if (auto diff = codecs::encodeCompactPng(*comparison.diff)) result.diff = std::move(*diff);
    }
  }
  Data actualPng = codecs::encodeCompactPng(actual).value_or(Data());
  const std::string stem = picture.file.substr(0, picture.file.size() - 4);
  std::vector<std::string> written;
  for (const auto& [name, bytes] :
       {std::pair{stem + ".actual.png", &actualPng}, {stem + ".diff.png", &result.diff}}) {
    if (bytes->empty()) continue;
    // A picture that cannot be kept changes no verdict: it is said, and the run goes on.
    if (auto kept = failures.write(name, *bytes); !kept) {
      host::sayLine(kept.error());
    } else {
      written.push_back((failures.path() / name).string());
    }
  }
  for (std::size_t k = 0; k < written.size(); ++k) result.line += (k == 0 ? "; see " : ", ") + written[k];
  if (keep) {
    result.golden = std::move(decodedGolden);
    result.actual = std::move(actualPng);
  } else {
    result.diff.clear();
  }
  return result;
}

// The fingerprint check: the lines that explain a run's pixels before they are reported.
std::vector<std::string> fingerprintNotes(const OutputFolder& goldens, const Json& current) {
  auto bytes = goldens.read(kFingerprintFile, kGoldenFileCap);
  if (!bytes) return {"the goldens have no readable " + std::string(kFingerprintFile) + " to compare with"};
  auto recorded = parseJson(std::string(stringView(*bytes)));
  if (!recorded || !recorded->is_object())
    return {std::string(kFingerprintFile) + " of the goldens is not a JSON object"};
  std::vector<std::string> notes;
  for (const auto& change : fingerprintChanges(*recorded, current)) notes.push_back("fingerprint: " + change);
  return notes;
}

// What every case of a run shares; the failures folder is opened by the first failure.
struct RunContext {
  const std::vector<WidgetConfiguration>& widgets;
  const GoldensOptions& options;
  bool record;
  const OutputFolder& goldens;
  std::mutex failuresLock;
  std::optional<Result<OutputFolder, std::string>> failures;

  Result<const OutputFolder*, std::string> failuresFolderOpened() {
    const std::lock_guard lock(failuresLock);
    if (!failures) failures = OutputFolder::open(failuresFolder(options));
    if (!*failures) return Failure{failures->error()};
    return &failures->value();
  }
};

// Draws one case and records or verifies each of its pictures; a refusal is bad input (or a write that
// failed) and ends the run.
Result<GoldenCaseResult, host::Refusal> runCase(const GoldenCase& one, RunContext& context) {
  const auto start = std::chrono::steady_clock::now();
  auto pictures = drawCase(context.widgets, one);
  if (!pictures)
    return host::refused(one.name + ": " + pictures.error().message, "cases", pictures.error().status);
  GoldenCaseResult result{one.name, one.parameters, context.record ? "recorded" : "match", 0, {}};
  for (const auto& picture : *pictures) {
    // Read from inside the open folder, never through a link, and only the user's own files: a golden
    // linked to a secret would otherwise be copied into the report that CI publishes.
    auto golden = context.record ? Result<Data, FileReadError>(Failure{FileReadError{}})
                                 : context.goldens.read(picture.file, kGoldenFileCap);
    const bool missing = !golden && golden.error().kind == FileReadError::Kind::notFound;
    if (context.record || (missing && context.options.recordMissing)) {
      auto png = compactPng(picture);
      if (!png) return Failure{png.error()};
      if (auto written = context.goldens.write(picture.file, *png); !written)
        return host::refused(written.error(), "goldens", kExitFailure);
      result.status = "recorded";
      result.pictures.push_back({picture.file, true, {}, {}, {}, {}});
      continue;
    }
    if (!golden) {
      result.status = missing ? "missing" : "mismatch";
      Data actual;
      if (!context.options.report.empty()) {
        auto png = compactPng(picture);
        if (!png) return Failure{png.error()};
        actual = std::move(*png);
      }
      result.pictures.push_back({picture.file, false, golden.error().description, {}, std::move(actual), {}});
      continue;
    }
    auto failures = context.failuresFolderOpened();
    if (!failures) return host::refused(failures.error(), "failures", kExitFailure);
    auto compared =
        verifyPicture(picture, *golden, one.tolerance, **failures, !context.options.report.empty());
    if (!compared.passed && result.status != "missing") result.status = "mismatch";
    result.pictures.push_back(std::move(compared));
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace

void addGoldensCommand() {
  static GoldensOptions options;
  host::addHostCommand(
      {"goldens", "Records or verifies snapshot pictures of a matrix of presentations",
       [](const std::vector<WidgetConfiguration>& widgets) { return runGoldens(widgets, options); },
       [](CLI::App& command) {
         command.add_option("mode", options.mode, "record (write goldens) or verify (compare with them)")
             ->required()
             ->check(CLI::IsMember({"record", "verify"}));
         command.add_option("--cases", options.casesFile, "The cases file (JSON; see the README)")
             ->required();
         command.add_option("--goldens", options.goldens, "The golden folder")
             ->required()
             ->check(host::notEmpty());
         command.add_option("--only", options.only, "Only the cases whose names match (wildcards * and ?)");
         command.add_flag("--record-missing", options.recordMissing,
                          "verify: record a missing golden instead of failing");
         command.add_option("--failures", options.failures,
                            "verify: where a failure's actual and diff pictures go (default DIR-failures)");
         command.add_option("--junit", options.junit, "Also write the results as JUnit XML to this file");
         command.add_option("--report", options.report,
                            "Also write an HTML report (index.html) into this folder");
         command.add_option("--resources", options.resources, "Bundle folder with Assets/, Fonts/, strings/");
         command
             .add_option("--workers", options.workers,
                         "Threads that draw (default: one per CPU the process may use)")
             ->check(CLI::Range(1, 256));
       }});
}

host::CommandOutcome runGoldens(const std::vector<WidgetConfiguration>& widgets,
                                const GoldensOptions& options) {
  auto cases = readGoldenCases(options.casesFile);
  if (!cases) return host::refused(options.casesFile + ": " + cases.error(), "cases");
  std::vector<const GoldenCase*> chosen;
  for (const auto& one : *cases) {
    if (options.only.empty() || goldenNameMatches(options.only, one.name)) chosen.push_back(&one);
  }
  if (chosen.empty())
    return host::refused("--only \"" + options.only + "\" matches no case of " + options.casesFile, "only");
  host::RenderOptions bundleOptions;
  bundleOptions.resources = options.resources;
  if (auto target = host::drawTargetFor(bundleOptions); !target) return Failure{target.error()};
  const Json fingerprint = currentFingerprint(ui::Bundle::mainBundlePath(), drawing::pinnedFallbackFiles());
  const bool record = options.mode == "record";

  auto goldens = OutputFolder::open(options.goldens);
  if (!goldens) return host::refused(goldens.error(), "goldens", kExitFailure);
  std::vector<std::string> notes;
  if (!record) {
    notes = fingerprintNotes(*goldens, fingerprint);
    for (const auto& note : notes) host::sayLine(note);
  }

  RunContext context{widgets, options, record, *goldens, {}, {}};
  std::vector<std::optional<Result<GoldenCaseResult, host::Refusal>>> outcomes(chosen.size());
  const unsigned workers = options.workers > 0 ? options.workers : usableCpuCount();
  runOnWorkers(chosen.size(), workers, [&](std::size_t k) { outcomes[k] = runCase(*chosen[k], context); });
  std::vector<GoldenCaseResult> results;
  bool recordedAny = false;
  for (auto& outcome : outcomes) {
    if (!*outcome) return Failure{outcome->error()};
    GoldenCaseResult& result = **outcome;
    for (const auto& picture : result.pictures) {
      if (!picture.passed) std::cout << "FAIL " << picture.file << ": " << picture.line << "\n";
    }
    recordedAny = recordedAny || result.status == "recorded";
    results.push_back(std::move(result));
  }
  // Written when anything was recorded, so that the folder says what its pictures were drawn with; a verify
  // that only fills gaps leaves an existing fingerprint alone (it still describes the other pictures).
  if (recordedAny && (record || !std::filesystem::exists(goldens->path() / kFingerprintFile))) {
    if (auto written = goldens->write(kFingerprintFile, dataFromString(fingerprint.dump(2) + "\n")); !written)
      return host::refused(written.error(), "goldens", kExitFailure);
  }

  long failed = 0;
  for (const auto& result : results) failed += result.failed() ? 1 : 0;
  if (!options.junit.empty()) {
    if (auto written = writeFileReplacing(options.junit, dataFromString(junitXml(results, notes))); !written)
      return host::refused(written.error(), "junit", kExitFailure);
  }
  if (!options.report.empty()) {
    auto folder = OutputFolder::open(options.report);
    if (!folder) return host::refused(folder.error(), "report", kExitFailure);
    if (auto written = folder->write("index.html", dataFromString(htmlReport(results, notes))); !written)
      return host::refused(written.error(), "report", kExitFailure);
  }
  std::cout << results.size()
            << (record ? " cases recorded" : " cases verified, " + std::to_string(failed) + " failed")
            << "\n";
  return failed > 0 ? kExitFailure : kExitOk;
}

}  // namespace platform::host_drawing
