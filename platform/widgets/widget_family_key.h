#pragma once

#include "platform/ui/environment.h"
#include "platform/widgets/widget_family.h"

namespace platform::widgets {

// The widget family as an environment value: the host sets it with `env.set<WidgetFamilyKey>(family)` and
// views read it with `env.get<WidgetFamilyKey>()` (inside an `EnvironmentReader`).
struct WidgetFamilyKey {
  using Value = WidgetFamily;
  static Value defaultValue() { return WidgetFamily::systemSmall; }
};

}  // namespace platform::widgets
