#include "platform/widgets/device_profile.h"

namespace platform::widgets {
namespace {

// Widget sizes are the platform's published ones for each screen. Island sizes are published for the 393- and
// 430-point screens; the camera cut-out is what remains between the compact sides (230 − 2 × 52.33 and
// 250 − 2 × 62.33). The lock-screen width leaves 11 points each side on the published screens; the same is
// assumed for the phones without an island.
std::vector<DeviceProfile> makeProfiles() {
  return {
      {"iphone-6.1",
       "393×852 pt phone with a Dynamic Island, 3×",
       {393, 852},
       3,
       {158, 158},
       {338, 158},
       {338, 354},
       16,
       {371, 84, 160, {52.33, 36.67}, {52.33, 36.67}, {36.67, 36.67}, 45, 371, 125.34, 36.67, true}},
      {"iphone-6.7",
       "430×932 pt phone with a Dynamic Island, 3×",
       {430, 932},
       3,
       {170, 170},
       {364, 170},
       {364, 382},
       16,
       {408, 84, 160, {62.33, 36.67}, {62.33, 36.67}, {36.67, 36.67}, 45, 408, 125.34, 36.67, true}},
      {"iphone-11",
       "414×896 pt phone with a notch, 2×",
       {414, 896},
       2,
       {169, 169},
       {360, 169},
       {360, 379},
       16,
       {392, 84, 160, {}, {}, {}, 0, 0, 0, 0, false}},
      {"iphone-se",
       "375×667 pt phone with a home button, 2×",
       {375, 667},
       2,
       {148, 148},
       {321, 148},
       {321, 324},
       16,
       {353, 84, 160, {}, {}, {}, 0, 0, 0, 0, false}},
  };
}

}  // namespace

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
  static const std::vector<DeviceProfile> profiles = makeProfiles();
  return profiles;
}

const DeviceProfile& defaultDeviceProfile() { return deviceProfiles().front(); }

std::optional<DeviceProfile> deviceProfileNamed(std::string_view name) {
  for (const auto& profile : deviceProfiles()) {
    if (profile.name == name) return profile;
  }
  return std::nullopt;
}

}  // namespace platform::widgets
