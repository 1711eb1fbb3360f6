#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/widgets/widget_family.h"

namespace platform::widgets {

// Where the platform puts a Live Activity on one device, in points.
struct ActivityGeometry {
  double lockScreenWidth = 0;
  double minimumHeight = 84;   // lock screen and expanded island grow from this ...
  double maximumHeight = 160;  // ... to this, and no further
  ui::Size compactLeading{};
  ui::Size compactTrailing{};
  ui::Size minimal{};  // the smallest width; the platform may widen it to `minimalMaximumWidth`
  double minimalMaximumWidth = 0;
  double expandedWidth = 0;
  double cameraWidth = 0;  // the TrueDepth cut-out between the compact sides
  double cameraHeight = 0;
  bool hasDynamicIsland = false;
};

// A phone as the widget host draws for it: screen, display scale, widget sizes and margins, activity
// geometry.
struct DeviceProfile {
  std::string name;
  std::string summary;
  ui::Size screen;
  double scale = 3;
  ui::Size small;
  ui::Size medium;
  ui::Size large;
  double contentMargin = 16;  // the home screen's default content margin on every edge
  bool hasFaceId = true;      // false: a home button, and no flashlight or camera button on the lock screen
  ActivityGeometry activity;

  ui::Size widgetSize(WidgetFamily family) const;
};

// The profiles the host offers, the default first.
const std::vector<DeviceProfile>& deviceProfiles();
const DeviceProfile& defaultDeviceProfile();
std::optional<DeviceProfile> deviceProfileNamed(std::string_view name);

}  // namespace platform::widgets
