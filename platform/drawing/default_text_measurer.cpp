// Linking the drawing half makes Pango's measurer the default one: this object is linked whole (see
// CMakeLists.txt), so the installation below runs in every program that can draw.
#include "platform/drawing/pango_text.h"

namespace platform::ui {
namespace {

[[maybe_unused]] const bool kPangoMeasurerInstalled =
    (installDefaultTextMeasurer(&sharedPangoMeasurer), true);

}  // namespace
}  // namespace platform::ui
