#include "platform/widgets/widget_family.h"

#include <array>
#include <utility>
#include <vector>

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

std::string familySpellings() {
  std::vector<std::string_view> names;
  for (const auto& entry : kNames) names.push_back(entry.second.second);
  for (const auto& entry : kNames) names.push_back(entry.second.first);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

}  // namespace platform::widgets
