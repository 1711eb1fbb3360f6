#include "platform/drawing/default_text_measurer.h"

#include "platform/drawing/pango_text.h"

namespace platform::drawing {

void installPangoTextMeasurer() { ui::installDefaultTextMeasurer(&sharedPangoMeasurer); }

}  // namespace platform::drawing
