#pragma once

#include <string>

#include "platform/widgets/widget.h"

namespace streak_widget {

// The home-screen streak widget: small and medium, served by DayStreakProvider.
class DayStreakWidget : public platform::widgets::Widget {
 public:
  const std::string kind = "DayStreakWidget";
  platform::widgets::WidgetConfiguration body() const override;
};

}  // namespace streak_widget
