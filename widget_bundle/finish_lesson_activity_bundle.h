#pragma once

#include "platform/widgets/widget.h"

namespace widget_bundle {

// The extension's widgets, in the order the host reads them.
class FinishLessonActivityBundle : public platform::widgets::WidgetBundle {
 public:
  std::vector<std::unique_ptr<platform::widgets::Widget>> body() const override;
};

}  // namespace widget_bundle
