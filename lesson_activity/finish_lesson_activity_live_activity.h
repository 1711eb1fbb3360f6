#pragma once

#include <string_view>

#include "platform/widgets/widget.h"

namespace lesson_activity {

// The Dynamic Island's link, a build setting (COMPANION_DYNAMIC_ISLAND_URL); the build refuses a value that
// is not an http or https address.
std::string_view dynamicIslandURLText();

// The lesson Live Activity: the lock-screen view and the four Dynamic Island forms, with the island's link
// and a red keyline.
class FinishLessonActivityLiveActivity : public platform::widgets::Widget {
 public:
  platform::widgets::WidgetConfiguration body() const override;
};

}  // namespace lesson_activity
