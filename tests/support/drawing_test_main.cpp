// The tests that lay out or draw text start as the drawing programs do: Pango's measurer installed first.
#include <gtest/gtest.h>

#include "platform/drawing/default_text_measurer.h"

int main(int argc, char** argv) {
  platform::drawing::installPangoTextMeasurer();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
