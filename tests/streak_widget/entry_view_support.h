#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/ui/layout_dump.h"
#include "platform/widgets/widget_renderer.h"
#include "streak_widget/day_streak_widget_entry_view.h"

namespace streak_widget_test {

// Fixes the device's clock, zone and locale for the views built next.
inline void setDevice(const std::string& now, const std::string& zone, const std::string& locale) {
  platform::DeviceSettings settings;
  settings.timeZoneId = zone;
  settings.localeId = locale;
  settings.fixedNow = platform::parseISO8601(now, zone);
  platform::setDeviceSettings(settings);
}

// A local time in the device's zone.
inline platform::Date at(const std::string& local) {
  return *platform::parseISO8601(local, platform::currentTimeZoneId());
}

// The widget content for `entry` laid out as the home screen shows it, as the layout dump.
inline platform::Json dumpWidget(const streak_widget::StreakEntry& entry,
                                 const platform::widgets::WidgetPresentation& presentation) {
  return platform::ui::layoutDump(
      platform::widgets::layoutWidgetContent(streak_widget::dayStreakWidgetContent(entry), presentation));
}

// The dump's nodes in pre-order that satisfy `match`.
inline void collect(const platform::Json& node, const std::function<bool(const platform::Json&)>& match,
                    std::vector<platform::Json>& out) {
  if (match(node)) out.push_back(node);
  if (node.contains("children")) {
    for (const auto& child : node["children"]) collect(child, match, out);
  }
}
inline std::vector<platform::Json> nodes(const platform::Json& dump,
                                         const std::function<bool(const platform::Json&)>& match) {
  std::vector<platform::Json> out;
  collect(dump["root"], match, out);
  return out;
}

// Every shown text, in drawing order.
inline std::vector<std::string> texts(const platform::Json& dump) {
  std::vector<std::string> out;
  for (const auto& node : nodes(dump, [](const platform::Json& n) { return n.contains("text"); })) {
    out.push_back(node["text"]);
  }
  return out;
}

}  // namespace streak_widget_test
