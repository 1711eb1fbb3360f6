#include "platform/ui/environment.h"

#include "platform/foundation/device.h"
#include "platform/foundation/localization.h"
#include "platform/ui/bundle.h"
#include "platform/ui/text_measurer.h"

namespace platform::ui {

namespace {
// The main bundle declares the app's localizations when it is made; the current ones depend on them.
void declareLocalizations() { Bundle::main(); }
}  // namespace

std::string EnvironmentValues::effectiveLocale() const {
  if (!locale.empty()) return locale;
  declareLocalizations();
  return currentLocaleId();
}

std::string EnvironmentValues::effectiveLocalization() const {
  if (!localization.empty()) return localization;
  declareLocalizations();
  return currentLocalization();
}

LayoutDirection EnvironmentValues::effectiveLayoutDirection() const {
  if (layoutDirection) return *layoutDirection;
  return isRightToLeftLanguage(effectiveLocalization()) ? LayoutDirection::rightToLeft
                                                        : LayoutDirection::leftToRight;
}

namespace {
// Set once, first thing in main, by a program that draws (before any layout or thread).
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
