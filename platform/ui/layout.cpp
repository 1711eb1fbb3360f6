#include "platform/ui/layout.h"

#include "platform/foundation/localization.h"
#include "platform/ui/layout_mirroring.h"
#include "platform/ui/measure_cache.h"
#include "platform/ui/pixel_rounding.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

const std::optional<std::string>* firstLink(const LayoutNode& node) {
  if (node.link) return &node.link;
  for (const auto& child : node.children) {
    if (const auto* link = firstLink(child)) return link;
  }
  return nullptr;
}

}  // namespace

LayoutResult layout(const View& view, Size size, const EnvironmentValues& environment) {
  Rect container{{0, 0}, size};
  MeasureCache cache;
  LayoutContext context{environment, container, std::nullopt, &cache};
  ProposedSize proposal = ProposedSize::exactly(size);
  Size chosen = view.node().sizeThatFits(proposal, context);
  LayoutResult result;
  result.size = size;
  result.root = view.node().place(alignedRect(container, chosen, Alignment::center), proposal, context);
  result.localization = {preferredLanguages(), environment.effectiveLocalization(),
                         environment.effectiveLocale(),
                         environment.effectiveLayoutDirection() == LayoutDirection::rightToLeft};
  if (result.localization.rightToLeft) mirrorForRightToLeft(result.root, size.width);
  // Last, once every frame is final (mirrored included): edges on the device's pixels, as the platform
  // draws them, so a solid fill never blends its edge rows with what lies behind.
  roundToPixelGrid(result.root, environment.displayScale);
  if (const auto* link = firstLink(result.root)) result.link = *link;
  return result;
}

Size sizeThatFits(const View& view, const ProposedSize& proposal, const EnvironmentValues& environment) {
  MeasureCache cache;
  LayoutContext context{environment, {}, std::nullopt, &cache};
  return view.node().sizeThatFits(proposal, context);
}

}  // namespace platform::ui
