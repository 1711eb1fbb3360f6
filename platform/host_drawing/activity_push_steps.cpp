#include "platform/host_drawing/activity_push_steps.h"

#include <charconv>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/ui/layout_dump.h"

namespace platform::host_drawing {

using namespace widgets;

Result<ActivityPushVerdict, host::Refusal> validateActivityPush(const WidgetConfiguration& widget,
                                                                std::string_view text,
                                                                const ActivityPushHeaders& headers) {
  if (!widget.activity()) return host::refused(widget.kind() + " is not a Live Activity", "kind");
  auto verdict = checkActivityPush(text, *widget.activity(), widget.kind(), headers);
  if (!verdict) return host::refused(verdict.error(), "body");
  return std::move(verdict).value();
}

std::string activityPushVerdictText(const ActivityPushVerdict& verdict) {
  return activityPushVerdictJson(verdict).dump(2) + "\n";
}

Result<ActivityPushSequence, host::Refusal> replayActivityPushes(const WidgetConfiguration& widget,
                                                                 const std::vector<std::string>& payloads,
                                                                 const std::vector<Date>& arrivals) {
  if (arrivals.size() > payloads.size()) {
    return host::refused(std::to_string(arrivals.size()) + " arrivals for " +
                             std::to_string(payloads.size()) +
                             " payloads: give at most one per payload, in order",
                         "arrival");
  }
  for (std::size_t k = 1; k < arrivals.size(); ++k) {
    if (arrivals[k] < arrivals[k - 1]) {
      return host::refused("the arrival of payload " + std::to_string(k + 1) +
                               " is before that of the payload before it: payloads arrive in the order given",
                           "arrival");
    }
  }
  std::vector<ActivityPushVerdict> verdicts;
  for (std::size_t k = 0; k < payloads.size(); ++k) {
    auto verdict = validateActivityPush(widget, payloads[k], {});
    if (!verdict) {
      return host::refused("payload " + std::to_string(k + 1) + ": " + verdict.error().message,
                           verdict.error().key, verdict.error().status);
    }
    verdicts.push_back(std::move(verdict).value());
  }
  ActivityPushReplay replay(verdicts, std::vector<std::optional<Date>>(arrivals.begin(), arrivals.end()));
  return ActivityPushSequence{std::move(verdicts), std::move(replay)};
}

std::string activityReplayText(const ActivityPushSequence& sequence, const std::vector<Date>& instants) {
  return activityReplayJson(sequence.replay, sequence.verdicts, instants).dump(2) + "\n";
}

Result<Date, host::Refusal> instantFromText(std::string_view text, std::string_view option) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size())
    return Date::unixTimestamp(seconds);
  auto date = parseISO8601(text, currentTimeZoneId());
  if (!date) {
    return host::refused("--" + std::string(option) + " \"" + std::string(text) +
                             "\" is neither seconds since 1970 nor an ISO 8601 date and time",
                         std::string(option));
  }
  return *date;
}

Result<std::optional<ui::LayoutResult>, host::Refusal> drawActivityMoment(
    const WidgetConfiguration& widget, const ActivityMoment& moment, const host::RenderOptions& options) {
  auto presentation = host::activityPresentationFor(options);
  if (!presentation) return Failure{presentation.error()};
  auto target = host::drawTargetFor(options);
  if (!target) return Failure{target.error()};
  if (!moment.shown()) return std::optional<ui::LayoutResult>();
  auto laidOut = host::drawActivity(*widget.activity(), moment.attributes, moment.state, *presentation,
                                    *target, moment.isStale);
  if (!laidOut) return Failure{laidOut.error()};
  return std::optional<ui::LayoutResult>(std::move(laidOut).value());
}

std::string activityMomentLayoutText(const ui::LayoutResult& layout, const ActivityMoment& moment) {
  Json dump = ui::layoutDump(layout);
  dump["isStale"] = moment.isStale;
  return dump.dump(2) + "\n";
}

std::string nothingShownNote(const ActivityMoment& moment) {
  return "nothing is shown at " + formatISO8601(moment.at, currentTimeZoneId()) + " (state " +
         std::string(phaseName(moment.phase)) + "): nothing drawn";
}

}  // namespace platform::host_drawing
