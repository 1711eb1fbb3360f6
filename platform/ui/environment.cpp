#include "platform/ui/environment.h"

#include "platform/foundation/device.h"
#include "platform/ui/bundle.h"
#include "platform/ui/pango_text.h"

namespace platform::ui {

std::string EnvironmentValues::effectiveLocale() const { return locale.empty() ? currentLocaleId() : locale; }

TextMeasurer& EnvironmentValues::measurer() const {
  return textMeasurer ? *textMeasurer : sharedPangoMeasurer();
}

const Bundle& EnvironmentValues::resources() const { return bundle ? *bundle : *Bundle::main(); }

}  // namespace platform::ui
