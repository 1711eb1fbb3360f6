#include <charconv>
#include <chrono>
#include <cmath>

#include "platform/drawing/renderer.h"
#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/host/drawing.h"
#include "platform/host_drawing/encode_drawing.h"
#include "platform/host_serve/answer_caching.h"
#include "platform/host_serve/multipart_frames.h"
#include "platform/ui/layout_dump.h"
#include "render_service/render_service.h"
#include "render_service/service_request.h"

// What the drawing routes answer once their request is checked: a widget's timeline, picture or layout dump,
// a Live Activity's presentation or the frames of its transition, each step counted in the drawing steps'
// metrics.

namespace render_service {

using namespace platform::widgets;
using platform::http_server::Request;
using platform::http_server::Response;

namespace {

platform::http_server::Response jsonResponse(const platform::Json& body) {
  Response response;
  response.body = body.dump(2) + "\n";
  return response;
}

platform::http_server::Response bytesResponse(const platform::Data& bytes, std::string_view contentType) {
  Response response;
  response.contentType = std::string(contentType);
  response.body.assign(platform::stringView(bytes));
  return response;
}

// The command line's drawing options from the query, for `widget`.
platform::Result<platform::host::RenderOptions, platform::http_server::Response> renderOptions(
    const Request& request, const platform::widgets::WidgetConfiguration& widget) {
  auto options = renderOptionsFromQuery(request);
  if (options) options->kind = widget.kind();
  return options;
}

platform::Result<std::any, platform::http_server::Response> decodedMember(
    const platform::Json& body, const char* key, const platform::host::ActivityDecoder& decode,
    const std::string& what) {
  auto found = body.find(key);
  if (found == body.end()) return platform::Failure{badInput("the body has no " + std::string(key), key)};
  auto decoded = platform::host::decodeActivityValue(decode, *found);
  if (!decoded) return platform::Failure{badInput("the " + what + " do not decode: " + decoded.error(), key)};
  return std::move(decoded).value();
}

platform::Result<int, platform::http_server::Response> frameCount(const Request& request) {
  const auto text = request.queryValue("frames");
  if (!text) return 0;
  int count = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), count);
  if (error != std::errc() || end != text->data() + text->size() || count < 1 || count > kMaxServedFrames) {
    return platform::Failure{
        badInput("frames must be a whole number from 1 to " + std::to_string(kMaxServedFrames), "frames")};
  }
  return count;
}

}  // namespace

platform::http_server::Response RenderService::drawing(const platform::ui::LayoutResult& layout,
                                                       platform::host::DrawingFormat format,
                                                       double scale) const {
  auto bytes = encodedDrawing(layout, format, scale);
  if (!bytes) return Response::error(500, "the drawing could not be encoded: " + bytes.error(), "format");
  return bytesResponse(*bytes, platform::host::mediaTypeOf(format));
}

platform::Result<platform::Data, std::string> RenderService::encodedDrawing(
    const platform::ui::LayoutResult& layout, platform::host::DrawingFormat format, double scale) const {
  platform::drawing::PngSteps png;
  const auto started = std::chrono::steady_clock::now();
  auto bytes = platform::host_drawing::encodeDrawing(layout, format, scale, &png);
  if (format == platform::host::DrawingFormat::png) {
    steps_.add(platform::host_serve::DrawingStep::draw, png.drawSeconds);
    steps_.add(platform::host_serve::DrawingStep::encode, png.encodeSeconds);
  } else {
    steps_.add(platform::host_serve::DrawingStep::draw,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  return bytes;
}

int RenderService::secondsToNextEntry(const platform::widgets::WidgetConfiguration& widget) const {
  auto answer = platform::host::providerAnswer(widgets_, widget.kind(), "timeline");
  if (!answer) return 0;
  const platform::Date now = platform::Date::now();
  for (const auto& entry : (*answer)["entries"]) {
    const auto date = platform::parseISO8601(entry.value("date", ""), platform::currentTimeZoneId());
    if (date && *date > now)
      return static_cast<int>(
          std::ceil(date->timeIntervalSinceReferenceDate() - now.timeIntervalSinceReferenceDate()));
  }
  return platform::host_serve::kShortMaxAge;
}

platform::http_server::Response RenderService::timeline(
    const platform::widgets::WidgetConfiguration& widget) const {
  auto answer = platform::host::providerAnswer(widgets_, widget.kind(), "timeline");
  if (!answer) return refusalResponse(answer.error());
  return jsonResponse(*answer);
}

platform::http_server::Response RenderService::renderWidget(
    const platform::widgets::WidgetConfiguration& widget, const Request& request) const {
  auto format = requestedFormat(request);
  if (!format) return format.error();
  auto options = renderOptions(request, widget);
  if (!options) return options.error();
  auto target = drawTargetFor(*options);
  if (!target) return refusalResponse(target.error());
  std::optional<platform::Result<platform::host::WidgetDrawing, platform::host::Refusal>> drawn;
  {
    const platform::host_serve::StepTimer layout(steps_, platform::host_serve::DrawingStep::layout);
    drawn.emplace(drawWidget(widget, *options, *target));
  }
  if (!*drawn) return refusalResponse(drawn->error());
  if (!*format) return jsonResponse(platform::host::widgetLayoutJson(**drawn));
  return drawing((*drawn)->layout, **format, target->scale);
}

platform::http_server::Response RenderService::renderActivity(
    const platform::widgets::WidgetConfiguration& widget, const Request& request,
    const platform::Json& body) const {
  const platform::widgets::ActivityDescription& activity = *widget.activity();
  auto format = requestedFormat(request);
  if (!format) return format.error();
  auto frames = frameCount(request);
  if (!frames) return frames.error();
  auto options = renderOptions(request, widget);
  if (!options) return options.error();
  auto presentation = activityPresentationFor(*options);
  if (!presentation) return refusalResponse(presentation.error());
  auto target = drawTargetFor(*options);
  if (!target) return refusalResponse(target.error());
  std::optional<platform::host_serve::StepTimer> step(std::in_place, steps_,
                                                      platform::host_serve::DrawingStep::decode);
  auto attributes = decodedMember(body, "attributes", activity.decodeAttributes, "attributes");
  if (!attributes) return attributes.error();
  auto state = decodedMember(body, "state", activity.decodeState, "state");
  if (!state) return state.error();
  step.emplace(steps_, platform::host_serve::DrawingStep::layout);
  auto laidOut = drawActivity(activity, *attributes, *state, *presentation, *target);
  if (!laidOut) return refusalResponse(laidOut.error());
  step.reset();

  // As on the command line, a previous state asks for the transition's frames (8 unless `frames` says).
  const bool wantsFrames = *frames > 0 || body.contains("previousState");
  if (!wantsFrames) {
    if (!*format) return jsonResponse(platform::ui::layoutDump(*laidOut));
    return drawing(*laidOut, **format, target->scale);
  }
  if (!body.contains("previousState"))
    return badInput("frames need the previous state: give \"previousState\" in the body", "previousState");
  if (!*format || **format != platform::host::DrawingFormat::png)
    return badInput("frames are drawn as png only", "format");
  const int frameCountAsked = *frames > 0 ? *frames : platform::host::RenderOptions{}.frames;
  if (frameCountAsked * target->scale * target->scale > kMaxServedFrameArea) {
    return badInput("frames × scale² must be at most " +
                        std::to_string(static_cast<int>(kMaxServedFrameArea)) +
                        " (60 frames at scale 3, 8 at scale 8)",
                    "frames");
  }
  auto previous = decodedMember(body, "previousState", activity.decodeState, "previous state");
  if (!previous) return previous.error();
  step.emplace(steps_, platform::host_serve::DrawingStep::layout);
  auto pictures =
      transitionFrames(activity, *attributes, *previous, *laidOut, *presentation, *target, frameCountAsked);
  step.reset();
  if (!pictures) return refusalResponse(pictures.error());
  std::vector<platform::Data> encoded;
  for (const auto& frame : *pictures) {
    auto bytes = encodedDrawing(frame, platform::host::DrawingFormat::png, target->scale);
    if (!bytes) return Response::error(500, "a frame could not be encoded: " + bytes.error(), "frames");
    encoded.push_back(std::move(*bytes));
  }
  return platform::host_serve::multipartFrames(encoded);
}

}  // namespace render_service
