#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/json_fwd.h"
#include "platform/foundation/result.h"
#include "platform/foundation/url.h"
#include "platform/ui/color.h"
#include "platform/ui/view.h"
#include "platform/widgets/widget.h"

namespace platform::widgets {

// The most an activity's attributes or its content state may take as JSON: the platform carries at most 4 KB
// of an activity's data, so a larger file cannot be one.
inline constexpr std::size_t kMaxActivityDataBytes = 4096;

// What a Live Activity's views are evaluated with: the fixed attributes, the current content state and
// whether the content's stale date has passed.
template <class Attributes>
struct ActivityViewContext {
  Attributes attributes;
  typename Attributes::ContentState state;
  bool isStale = false;
};

// Where an expanded Dynamic Island region sits (see activity_renderer.h for the placement model).
enum class DynamicIslandExpandedRegionPosition { leading, trailing, center, bottom };

// One region of the expanded Dynamic Island: its position, its priority and its content.
struct DynamicIslandExpandedRegion {
  DynamicIslandExpandedRegionPosition position = DynamicIslandExpandedRegionPosition::center;
  double priority = 0;
  ui::View content;
};

// The four forms of the Dynamic Island, each built only when the host presents it (so a cover is read once
// per evaluation of the form that shows it), plus the link and the keyline tint shared by all of them.
class DynamicIsland {
 public:
  using RegionsBuilder = std::function<std::vector<DynamicIslandExpandedRegion>()>;
  using ViewBuilder = std::function<ui::View()>;

  DynamicIsland(RegionsBuilder expanded, ViewBuilder compactLeading, ViewBuilder compactTrailing,
                ViewBuilder minimal)
      : expanded_(std::move(expanded)),
        compactLeading_(std::move(compactLeading)),
        compactTrailing_(std::move(compactTrailing)),
        minimal_(std::move(minimal)) {}

  // The address a tap on any island form hands to the platform; none carries no link.
  DynamicIsland widgetURL(std::optional<URL> url) && {
    widgetURL_ = std::move(url);
    return std::move(*this);
  }
  // The tint of the island's border.
  DynamicIsland keylineTint(std::optional<ui::Color> color) && {
    keylineTint_ = color;
    return std::move(*this);
  }

  std::vector<DynamicIslandExpandedRegion> expandedRegions() const { return expanded_(); }
  ui::View compactLeading() const { return compactLeading_(); }
  ui::View compactTrailing() const { return compactTrailing_(); }
  ui::View minimal() const { return minimal_(); }
  const std::optional<URL>& widgetURL() const { return widgetURL_; }
  const std::optional<ui::Color>& keylineTint() const { return keylineTint_; }

 private:
  RegionsBuilder expanded_;
  ViewBuilder compactLeading_, compactTrailing_, minimal_;
  std::optional<URL> widgetURL_;
  std::optional<ui::Color> keylineTint_;
};

// How an attributes type meets the host: each type specialises this with
//   static constexpr std::string_view name;   // the type's name, which is also the activity's kind
//   static Result<Attributes, std::string> decodeAttributes(const Json&);
//   static Result<typename Attributes::ContentState, std::string> decodeState(const Json&);
// where a failed decode gives one line naming the failing key.
template <class Attributes>
struct ActivityAttributesCoding;

// A decoded attributes value or content state with its type erased, or the line that says why there is none.
using ActivityDecoded = Result<std::any, std::string>;

// An activity configuration with its attributes type erased: what the activity host needs to decode the
// data, build a context and evaluate the lock-screen content and the Dynamic Island.
struct ActivityDescription {
  std::function<ActivityDecoded(const Json&)> decodeAttributes;
  std::function<ActivityDecoded(const Json&)> decodeState;
  std::function<std::any(const std::any& attributes, const std::any& state, bool isStale)> makeContext;
  std::function<ui::View(const std::any& context)> lockScreen;
  std::function<DynamicIsland(const std::any& context)> dynamicIsland;
};

// `ActivityConfiguration(for:content:dynamicIsland:)`: binds `Attributes` to the lock-screen content
// (context → view) and the Dynamic Island builder (context → DynamicIsland).
template <class Attributes, class Content, class Island>
WidgetConfiguration ActivityConfiguration(Content content, Island dynamicIsland) {
  using Coding = ActivityAttributesCoding<Attributes>;
  using State = typename Attributes::ContentState;
  using Context = ActivityViewContext<Attributes>;
  auto description = std::make_shared<ActivityDescription>();
  description->decodeAttributes = [](const Json& json) -> ActivityDecoded {
    auto decoded = Coding::decodeAttributes(json);
    if (!decoded) return Failure{decoded.error()};
    return std::any(std::move(decoded).value());
  };
  description->decodeState = [](const Json& json) -> ActivityDecoded {
    auto decoded = Coding::decodeState(json);
    if (!decoded) return Failure{decoded.error()};
    return std::any(std::move(decoded).value());
  };
  description->makeContext = [](const std::any& attributes, const std::any& state, bool isStale) -> std::any {
    return Context{std::any_cast<const Attributes&>(attributes), std::any_cast<const State&>(state), isStale};
  };
  description->lockScreen = [content](const std::any& context) -> ui::View {
    return ui::View(content(std::any_cast<const Context&>(context)));
  };
  description->dynamicIsland = [dynamicIsland](const std::any& context) -> DynamicIsland {
    return dynamicIsland(std::any_cast<const Context&>(context));
  };
  return WidgetConfiguration::activity(std::string(Coding::name), std::move(description));
}

}  // namespace platform::widgets
