#include "platform/drawing/default_text_measurer.h"

#include "platform/drawing/pango_text.h"

namespace platform::ui {

void installPangoTextMeasurer() { installDefaultTextMeasurer(&sharedPangoMeasurer); }

}  // namespace platform::ui
