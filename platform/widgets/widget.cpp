/*
 * Passes an entry's erased value to the stored routines; without one, there is no view or an empty
 * JSON object.
 */
#include "platform/widgets/widget.h"

#include "platform/foundation/json.h"

namespace platform::widgets {

std::optional<ui::View> WidgetConfiguration::content(const AnyEntry& entry) const {
  if (!content_) return std::nullopt;
  return content_(entry.value);
}

Json WidgetConfiguration::describe(const AnyEntry& entry) const {
  return describe_ ? describe_(entry.value) : Json::object();
}

}  // namespace platform::widgets
