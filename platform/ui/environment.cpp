#include "platform/ui/environment.h"

#include "platform/foundation/device.h"
#include "platform/ui/bundle.h"
#include "platform/ui/text_measurer.h"

namespace platform::ui {

std::string EnvironmentValues::effectiveLocale() const { return locale.empty() ? currentLocaleId() : locale; }

namespace {
// Set once, while static objects are made, by the drawing half when it is linked in (before any layout).
DefaultTextMeasurer installedMeasurer = nullptr;
}  // namespace

void installDefaultTextMeasurer(DefaultTextMeasurer measurer) { installedMeasurer = measurer; }

TextMeasurer& defaultTextMeasurer() {
  if (!installedMeasurer) throw TextMeasureError("no text measurer: this program does not lay out text");
  return installedMeasurer();
}

TextMeasurer& EnvironmentValues::measurer() const {
  return textMeasurer ? *textMeasurer : defaultTextMeasurer();
}

const Bundle& EnvironmentValues::resources() const { return bundle ? *bundle : *Bundle::main(); }

}  // namespace platform::ui
