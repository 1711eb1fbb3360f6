/*
 * Describes how the lesson activity looks on the lock screen and in the Dynamic Island, and tells
 * the widget platform how to read its data from JSON. The coding specialization turns JSON into
 * typed attributes and state, with errors as text; `body` hands over builders that take a context
 * holding both and return views.
 */
#include "lesson_activity/finish_lesson_activity_live_activity.h"

#include "lesson_activity/book_cover_view.h"
#include "lesson_activity/circular_progress_bar.h"
#include "lesson_activity/lock_screen_view.h"
#include "platform/foundation/json.h"
#include "platform/widgets/activity_configuration.h"
#include "theme/color_from_hex.h"

// Must be declared before anything that would instantiate the general template for these
// attributes, so it stands ahead of `body`.
template <>
struct platform::widgets::ActivityAttributesCoding<lesson_activity::FinishLessonActivityAttributes> {
  using Attributes = lesson_activity::FinishLessonActivityAttributes;
  static constexpr std::string_view name = "FinishLessonActivityAttributes";

  static Result<Attributes, std::string> decodeAttributes(const Json& json) {
    auto decoded = lesson_activity::decodeFinishLessonActivityAttributes(json);
    // The platform side takes a plain string, so key and reason are joined into one line here.
    if (!decoded) return Failure{decoded.error().description()};
    return std::move(decoded).value();
  }
  static Result<Attributes::ContentState, std::string> decodeState(const Json& json) {
    auto decoded = lesson_activity::decodeContentState(json);
    if (!decoded) return Failure{decoded.error().description()};
    return std::move(decoded).value();
  }
};

namespace lesson_activity {

using namespace platform::ui;
using platform::widgets::DynamicIsland;
using platform::widgets::DynamicIslandExpandedRegion;
using Position = platform::widgets::DynamicIslandExpandedRegionPosition;

std::string_view dynamicIslandURLText() { return COMPANION_DYNAMIC_ISLAND_URL; }

platform::widgets::WidgetConfiguration FinishLessonActivityLiveActivity::body() const {
  return platform::widgets::ActivityConfiguration<FinishLessonActivityAttributes>(
      [](const FinishLessonActivityContext& context) { return FinishLessonActivityLockScreenView{context}; },
      [](const FinishLessonActivityContext& context) {
        // The builders are told apart by position: the expanded regions first, then the three
        // small views. Each captures `context` by copy, because the outer parameter is a reference
        // that may be gone by the time a builder runs.
        return DynamicIsland(
                   [context] {
                     // The bottom region reuses the lock screen's progress block, so a change to
                     // `lessonProgressView` shows in both places.
                     return std::vector<DynamicIslandExpandedRegion>{
                         {Position::leading, 0,
                          VStack(HorizontalAlignment::leading, 8, {bookCoverView(context, 38, 8)})
                              .padding(4)},
                         {Position::bottom, 0, lessonProgressView(context).padding(Edges::horizontal(), 4)},
                     };
                   },
                   [context] { return bookCoverView(context, 22, 100); },
                   [context] {
                     // The padding lies inside the frame: 1.5 points on each side of 21 leave 18
                     // by 18 for the circular bar.
                     return CircularProgressBar{context.state.progress, theme::colorFromHex("#EDEEEF"),
                                                theme::colorFromHex("#39D1BA"), 3}
                         .body()
                         .padding(1.5)
                         .frame(21, 21);
                   },
                   [context] { return bookCoverView(context, 22, 100); })
            .widgetURL(platform::URL::fromString(dynamicIslandURLText()))
            .keylineTint(Color::platformRed());
      });
}

}  // namespace lesson_activity
