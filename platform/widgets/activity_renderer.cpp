#include "platform/widgets/activity_renderer.h"

#include <algorithm>
#include <array>

#include "platform/ui/layout.h"
#include "platform/ui/shape.h"
#include "platform/widgets/appearance_rendering.h"

namespace platform::widgets {
namespace {

using namespace platform::ui;

constexpr std::array<std::pair<ActivityPresentation, std::string_view>, 5> kNames{{
    {ActivityPresentation::lockScreen, "lock-screen"},
    {ActivityPresentation::expanded, "expanded"},
    {ActivityPresentation::compactLeading, "compact-leading"},
    {ActivityPresentation::compactTrailing, "compact-trailing"},
    {ActivityPresentation::minimal, "minimal"},
}};

constexpr std::string_view kNoIsland =
    "this device has no Dynamic Island; only the lock-screen presentation exists";

double clampHeight(double height, const ActivityGeometry& geometry) {
  return std::clamp(height, geometry.minimumHeight, geometry.maximumHeight);
}

// The island is always dark, so the system's red shows there in its dark-mode form.
Color inDarkAppearance(const Color& color) {
  return color == Color::platformRed() ? Color::platformRedDark() : color;
}

// The island's border: a 1-point line inside the outline, in the keyline tint (none: no border).
View islandChrome(const Shape& outline, const std::optional<Color>& keyline) {
  if (!keyline) return outline.fill(Color::black());
  return ZStack({outline.fill(Color::black()), outline.stroke(inDarkAppearance(*keyline), 1).padding(0.5)});
}

// One region placed at `origin` in a frame `width` wide and its content's own height.
struct PlacedRegion {
  View view;
  double bottom = 0;
};
PlacedRegion placeRegion(const View& content, Point origin, double width, HorizontalAlignment alignment,
                         const EnvironmentValues& environment) {
  const double height = sizeThatFits(content, {width, ProposedLength::unspecified()}, environment).height;
  View placed = content.frame(FixedFrame{width, height, Alignment{alignment, VerticalAlignment::top}})
                    .padding(EdgeInsets{origin.y, origin.x, 0, 0});
  return {placed, origin.y + height};
}

LayoutResult layoutExpanded(const DynamicIsland& island, const ActivityGeometry& geometry,
                            const EnvironmentValues& environment) {
  std::vector<DynamicIslandExpandedRegion> regions = island.expandedRegions();
  std::stable_sort(regions.begin(), regions.end(),
                   [](const auto& a, const auto& b) { return a.priority > b.priority; });
  const double width = geometry.expandedWidth;
  const double margin = kExpandedContentMargin;
  const double sideWidth = std::max(0.0, (width - geometry.cameraWidth) / 2 - margin);
  std::vector<View> layers{islandChrome(RoundedRectangle(kExpandedCornerRadius), island.keylineTint())};
  double leadingBottom = 0, trailingBottom = 0, centerBottom = geometry.cameraHeight;
  auto placeAll = [&](DynamicIslandExpandedRegionPosition position, auto origin, double regionWidth,
                      HorizontalAlignment alignment, double& bottom) {
    for (const auto& region : regions) {
      if (region.position != position) continue;
      PlacedRegion placed = placeRegion(region.content, origin(bottom), regionWidth, alignment, environment);
      layers.push_back(placed.view);
      bottom = placed.bottom;
    }
  };
  using Position = DynamicIslandExpandedRegionPosition;
  placeAll(
      Position::leading,
      [&](double y) {
        return Point{margin, y};
      },
      sideWidth, HorizontalAlignment::leading, leadingBottom);
  placeAll(
      Position::trailing,
      [&](double y) {
        return Point{width - margin - sideWidth, y};
      },
      sideWidth, HorizontalAlignment::trailing, trailingBottom);
  placeAll(
      Position::center,
      [&](double y) {
        return Point{margin + sideWidth, y};
      },
      geometry.cameraWidth, HorizontalAlignment::center, centerBottom);
  double bottom = std::max({geometry.cameraHeight, leadingBottom, trailingBottom, centerBottom});
  const double topRow = bottom;
  placeAll(
      Position::bottom,
      [&](double y) {
        return Point{margin, y};
      },
      width - 2 * margin, HorizontalAlignment::center, bottom);
  const double height = clampHeight(bottom > topRow ? bottom + margin : bottom, geometry);
  return layout(ZStack(Alignment::topLeading, std::move(layers)), {width, height}, environment);
}

LayoutResult layoutCompact(const View& content, const DynamicIsland& island, ui::Size size,
                           const EnvironmentValues& environment) {
  View view = ZStack({islandChrome(Capsule(), island.keylineTint()), content});
  return layout(view, {size.width, size.height}, environment);
}

}  // namespace

std::string_view presentationName(ActivityPresentation presentation) {
  for (const auto& [value, name] : kNames) {
    if (value == presentation) return name;
  }
  return "lock-screen";
}

std::optional<ActivityPresentation> presentationFromName(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

const std::vector<ActivityPresentation>& allActivityPresentations() {
  static const std::vector<ActivityPresentation> all = [] {
    std::vector<ActivityPresentation> out;
    for (const auto& entry : kNames) out.push_back(entry.first);
    return out;
  }();
  return all;
}

// What the views of `presentation` read of the appearance: the island is dark whatever it is, the lock
// screen takes its colour scheme; the rendering mode is the one the presentation is drawn in.
EnvironmentValues presentationEnvironment(const EnvironmentValues& given, const Appearance& appearance,
                                          ActivityPresentation presentation,
                                          const PresentationRendering& rendering) {
  EnvironmentValues environment = given;
  environment.colorScheme =
      presentation == ActivityPresentation::lockScreen ? traitsOf(appearance).colorScheme : ColorScheme::dark;
  environment.widgetRenderingMode = rendering.mode;
  return environment;
}

ActivityPresentationLayout layoutCompactIsland(const ActivityDescription& activity, const std::any& context,
                                               const ActivityGeometry& geometry,
                                               const EnvironmentValues& given, const Appearance& appearance) {
  if (!geometry.hasDynamicIsland) return Failure{std::string(kNoIsland)};
  const PresentationRendering rendering = activityRendering(appearance, ActivityPresentation::compactLeading);
  const EnvironmentValues environment =
      presentationEnvironment(given, appearance, ActivityPresentation::compactLeading, rendering);
  const DynamicIsland island = activity.dynamicIsland(context);
  const Size leading = geometry.compactLeading;
  const Size trailing = geometry.compactTrailing;
  const double width = leading.width + geometry.cameraWidth + trailing.width;
  const double height = std::max(leading.height, trailing.height);
  View view = ZStack(Alignment::topLeading,
                     {islandChrome(Capsule(), island.keylineTint()).frame(width, height),
                      island.compactLeading().frame(leading.width, height),
                      island.compactTrailing()
                          .frame(trailing.width, height)
                          .padding(EdgeInsets{0, leading.width + geometry.cameraWidth, 0, 0})});
  LayoutResult result = layout(view, {width, height}, environment);
  if (island.widgetURL()) result.link = island.widgetURL()->absoluteString();
  result.rendering = rendering;
  return result;
}

ActivityPresentationLayout layoutActivityPresentation(
    const ActivityDescription& activity, const std::any& context, ActivityPresentation presentation,
    const ActivityGeometry& geometry, const EnvironmentValues& given, const Appearance& appearance) {
  if (auto shown = checkShown(appearance, presentation); !shown) return Failure{shown.error()};
  const PresentationRendering rendering = activityRendering(appearance, presentation);
  const EnvironmentValues environment = presentationEnvironment(given, appearance, presentation, rendering);
  if (presentation == ActivityPresentation::lockScreen) {
    const View view = activity.lockScreen(context);
    const double width = geometry.lockScreenWidth;
    const double natural = sizeThatFits(view, {width, ProposedLength::unspecified()}, environment).height;
    LayoutResult result = layout(view, {width, clampHeight(natural, geometry)}, environment);
    result.rendering = rendering;
    result.size = {result.size.width * rendering.magnification, result.size.height * rendering.magnification};
    return result;
  }
  if (!geometry.hasDynamicIsland) {
    return Failure{std::string(kNoIsland)};
  }
  const DynamicIsland island = activity.dynamicIsland(context);
  LayoutResult result;
  switch (presentation) {
    case ActivityPresentation::expanded:
      result = layoutExpanded(island, geometry, environment);
      break;
    case ActivityPresentation::compactLeading:
      result = layoutCompact(island.compactLeading(), island, geometry.compactLeading, environment);
      break;
    case ActivityPresentation::compactTrailing:
      result = layoutCompact(island.compactTrailing(), island, geometry.compactTrailing, environment);
      break;
    case ActivityPresentation::minimal:
    case ActivityPresentation::lockScreen:
      result = layoutCompact(island.minimal(), island, geometry.minimal, environment);
      break;
  }
  if (island.widgetURL()) result.link = island.widgetURL()->absoluteString();
  result.rendering = rendering;
  return result;
}

}  // namespace platform::widgets
