#include "platform/widgets/widget_renderer.h"

#include "platform/ui/layout.h"
#include "platform/widgets/appearance_rendering.h"
#include "platform/widgets/widget_family_key.h"

namespace platform::widgets {

std::optional<AnyEntry> entryInEffect(const AnyTimeline& timeline, Date now) {
  if (timeline.entries.empty()) return std::nullopt;
  // Entries are shown in timeline order, each from its date until a later entry's date has come.
  const AnyEntry* shown = &timeline.entries.front();
  for (const AnyEntry& entry : timeline.entries) {
    if (entry.date <= now) shown = &entry;
  }
  return *shown;
}

ui::EnvironmentValues widgetEnvironment(const WidgetPresentation& presentation) {
  ui::EnvironmentValues environment;
  environment.set<WidgetFamilyKey>(presentation.family);
  environment.displayScale = presentation.displayScale;
  environment.systemVersion = presentation.systemVersion;
  environment.textMeasurer = presentation.textMeasurer;
  const ui::AppearanceTraits& appearance = ui::traitsOf(presentation.appearance);
  environment.colorScheme = appearance.colorScheme;
  environment.widgetRenderingMode = appearance.renderingMode;
  environment.showsWidgetContainerBackground = appearance.showsWidgetContainerBackground;
  return environment;
}

double widgetContentMargin(const WidgetPresentation& presentation) {
  // Automatic content margins arrived with system 17; earlier widgets lay out edge to edge.
  return presentation.systemVersion.major >= 17 ? presentation.device.contentMargin : 0;
}

ui::LayoutResult layoutWidgetContent(const ui::View& content, const WidgetPresentation& presentation) {
  const ui::Size size = presentation.device.widgetSize(presentation.family);
  // The layout's container is the whole widget, so a container background fills it beneath the margins.
  ui::LayoutResult result = ui::layout(content.padding(ui::Edges::all(), widgetContentMargin(presentation)),
                                       {size.width, size.height}, widgetEnvironment(presentation));
  result.rendering = widgetRendering(presentation.appearance, presentation.device);
  result.size = {size.width * result.rendering.magnification, size.height * result.rendering.magnification};
  return result;
}

std::optional<ui::LayoutResult> layoutWidget(const WidgetConfiguration& widget, const AnyEntry& entry,
                                             const WidgetPresentation& presentation) {
  const std::optional<ui::View> content = widget.content(entry);
  if (!content) return std::nullopt;
  return layoutWidgetContent(*content, presentation);
}

}  // namespace platform::widgets
