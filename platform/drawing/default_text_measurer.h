#pragma once

namespace platform::drawing {

// Makes Pango's measurer the one environments that name none use. A program that lays out text calls it once,
// first thing in main, before any layout or thread starts; the view framework itself loads no font library,
// so a program that never calls it (the timeline commands) never starts Pango.
void installPangoTextMeasurer();

}  // namespace platform::drawing
