#pragma once

// Each presentation as it sits on the phone, at its real size in points: the picture laid out on its own,
// placed into a strip of the screen that shows where the platform puts it. The pictures keep their own trees,
// so a presentation's pixels in place are those of its bare picture, under the home screen's mask.
//
// The platform publishes the sizes (device_profile.h), not the masks or the neighbours; the numbers below
// are our estimates and are written down as such in docs/preview.md:
// - widgets are masked to continuous corners of `kWidgetCornerRadius` (the platform tells widgets to match
//   the mask with `ContainerRelativeShape` and does not give its radius);
// - the lock-screen card sits `kLockScreenCardBottom` above the screen's bottom on a phone with Face ID (the
//   flashlight and camera buttons below it), with continuous corners of `kLockScreenCardCornerRadius`;
// - the island's top edge is `kIslandTop` below the screen's top; the camera lens is a circle at the
//   trailing end of the sensor housing; a detached minimal form sits `kDetachedMinimalGap` beside the
//   housing.

#include "platform/ui/appearance.h"
#include "platform/ui/layout_node.h"
#include "platform/widgets/device_profile.h"
#include "platform/widgets/widget_family.h"

namespace platform::widgets {

inline constexpr double kWidgetCornerRadius = 22;
inline constexpr double kLockScreenCardCornerRadius = 22;
inline constexpr double kLockScreenCardBottom = 110;
inline constexpr double kIslandTop = 11;
inline constexpr double kDetachedMinimalGap = 6;

// A strip of the home screen, the screen's width: our wallpaper for `appearance`, a row of app icons' places
// above the widget and, beside a small widget, the places of four more; the widget at its grid place, masked
// to continuous corners.
ui::LayoutResult widgetInPlace(const ui::LayoutResult& widget, WidgetFamily family,
                               const DeviceProfile& device, const ui::Appearance& appearance);

// The bottom of the lock screen, the screen's width: the card centred at its place with continuous corners,
// and below it the flashlight and camera buttons and the home indicator (a phone with a home button has
// none of them, and the card sits lower).
ui::LayoutResult lockScreenInPlace(const ui::LayoutResult& card, const DeviceProfile& device,
                                   const ui::Appearance& appearance);

// The top of the screen with an island form that grows from the sensor housing (the compact island, one
// pill around the camera, or the expanded island): centred, its top edge at the housing's, the camera
// lens drawn over it.
ui::LayoutResult islandInPlace(const ui::LayoutResult& island, const DeviceProfile& device,
                               const ui::Appearance& appearance);

// The top of the screen with the sensor housing alone and the minimal form detached beside it, as when
// several activities share the island.
ui::LayoutResult minimalInPlace(const ui::LayoutResult& minimal, const DeviceProfile& device,
                                const ui::Appearance& appearance);

}  // namespace platform::widgets
