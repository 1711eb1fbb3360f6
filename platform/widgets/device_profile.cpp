/*
 * Holds the fixed table of phones the host can draw for and looks them up. The table is built on
 * the first call to `deviceProfiles`, and the default and by-name lookups both read that one list,
 * so a new phone needs only a new entry in `makeProfiles`.
 */
#include "platform/widgets/device_profile.h"

namespace platform::widgets {
namespace {

// Widget sizes are the platform's published ones for each screen. Island sizes are published for the 393- and
// 430-point screens; the camera cut-out is what remains between the compact sides (230 − 2 × 52.33 and
// 250 − 2 × 62.33). The lock-screen width leaves 11 points each side on the published screens; the same is
// assumed for the phones without an island.
std::vector<DeviceProfile> makeProfiles() {
  // Order matters: the first entry is the default. Fields left out keep the defaults of their
  // struct, so the phones without an island have zero compact, minimal, expanded and camera sizes,
  // and only the entry that sets `hasFaceId` to false lacks it.
  return {
      {.name = "iphone-6.1",
       .summary = "393×852 pt phone with a Dynamic Island, 3×",
       .screen = {393, 852},
       .scale = 3,
       .small = {158, 158},
       .medium = {338, 158},
       .large = {338, 354},
       .contentMargin = 16,
       .activity = {.lockScreenWidth = 371,
                    .minimumHeight = 84,
                    .maximumHeight = 160,
                    .compactLeading = {52.33, 36.67},
                    .compactTrailing = {52.33, 36.67},
                    .minimal = {36.67, 36.67},
                    .minimalMaximumWidth = 45,
                    .expandedWidth = 371,
                    .cameraWidth = 125.34,
                    .cameraHeight = 36.67,
                    .hasDynamicIsland = true}},
      {.name = "iphone-6.7",
       .summary = "430×932 pt phone with a Dynamic Island, 3×",
       .screen = {430, 932},
       .scale = 3,
       .small = {170, 170},
       .medium = {364, 170},
       .large = {364, 382},
       .contentMargin = 16,
       .activity = {.lockScreenWidth = 408,
                    .minimumHeight = 84,
                    .maximumHeight = 160,
                    .compactLeading = {62.33, 36.67},
                    .compactTrailing = {62.33, 36.67},
                    .minimal = {36.67, 36.67},
                    .minimalMaximumWidth = 45,
                    .expandedWidth = 408,
                    .cameraWidth = 125.34,
                    .cameraHeight = 36.67,
                    .hasDynamicIsland = true}},
      {.name = "iphone-11",
       .summary = "414×896 pt phone with a notch, 2×",
       .screen = {414, 896},
       .scale = 2,
       .small = {169, 169},
       .medium = {360, 169},
       .large = {360, 379},
       .contentMargin = 16,
       .activity =
           {.lockScreenWidth = 392, .minimumHeight = 84, .maximumHeight = 160, .hasDynamicIsland = false}},
      {.name = "iphone-se",
       .summary = "375×667 pt phone with a home button, 2×",
       .screen = {375, 667},
       .scale = 2,
       .small = {148, 148},
       .medium = {321, 148},
       .large = {321, 324},
       .contentMargin = 16,
       .hasFaceId = false,
       .activity =
           {.lockScreenWidth = 353, .minimumHeight = 84, .maximumHeight = 160, .hasDynamicIsland = false}},
  };
}

}  // namespace

// Extra large has no size of its own here and gets the large one, as does a value outside the
// enumeration.
ui::Size DeviceProfile::widgetSize(WidgetFamily family) const {
  switch (family) {
    case WidgetFamily::systemSmall:
      return small;
    case WidgetFamily::systemMedium:
      return medium;
    case WidgetFamily::systemLarge:
    case WidgetFamily::systemExtraLarge:
      break;
  }
  return large;
}

const std::vector<DeviceProfile>& deviceProfiles() {
  // Initialised once, even with concurrent first callers, and never changed afterwards, so
  // references to the list or its entries stay valid until static objects are destroyed at exit.
  static const std::vector<DeviceProfile> profiles = makeProfiles();
  return profiles;
}

// `front` needs a list that is not empty; `makeProfiles` must keep at least one entry.
const DeviceProfile& defaultDeviceProfile() { return deviceProfiles().front(); }

// Returns a copy of the profile, independent of the list. The match is exact and case-sensitive:
// "iphone-se" is found, "iPhone-SE" or an empty name gives `nullopt`.
std::optional<DeviceProfile> deviceProfileNamed(std::string_view name) {
  for (const auto& profile : deviceProfiles()) {
    if (profile.name == name) return profile;
  }
  return std::nullopt;
}

}  // namespace platform::widgets
