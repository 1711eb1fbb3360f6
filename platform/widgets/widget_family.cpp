#include "platform/widgets/widget_family.h"

#include <array>
#include <utility>

namespace platform::widgets {
namespace {
constexpr std::array<std::pair<WidgetFamily, std::pair<std::string_view, std::string_view>>, 4> kNames{{
    {WidgetFamily::systemSmall, {"systemSmall", "small"}},
    {WidgetFamily::systemMedium, {"systemMedium", "medium"}},
    {WidgetFamily::systemLarge, {"systemLarge", "large"}},
    {WidgetFamily::systemExtraLarge, {"systemExtraLarge", "extra-large"}},
}};
}  // namespace

std::string_view familyName(WidgetFamily family) {
  for (const auto& [f, names] : kNames) {
    if (f == family) return names.first;
  }
  return "systemSmall";
}

std::optional<WidgetFamily> familyFromName(std::string_view name) {
  for (const auto& [f, names] : kNames) {
    if (name == names.first || name == names.second) return f;
  }
  return std::nullopt;
}

}  // namespace platform::widgets
