#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/widgets/widget_family.h"

namespace platform::widgets {

// When the host should ask for the next timeline.
struct TimelineReloadPolicy {
  enum class Kind { atEnd, after, never };
  Kind kind = Kind::atEnd;
  std::optional<Date> date;  // set for `after`

  static TimelineReloadPolicy atEnd() { return {}; }
  static TimelineReloadPolicy never() { return {Kind::never, std::nullopt}; }
  static TimelineReloadPolicy after(Date date) { return {Kind::after, date}; }
};

// Entries shown each from its `date` until the next entry's, and the reload policy.
template <class Entry>
struct Timeline {
  std::vector<Entry> entries;
  TimelineReloadPolicy policy;
};

// What the host tells a provider about the request; the streak widget ignores it.
struct TimelineProviderContext {
  WidgetFamily family = WidgetFamily::systemSmall;
  bool isPreview = false;
};

// A completion handler that accepts its first value and ignores any later one, as the host does.
template <class T>
class Completion {
 public:
  Completion() : slot_(std::make_shared<std::optional<T>>()) {}
  void operator()(T value) const {
    if (!slot_->has_value()) *slot_ = std::move(value);
  }
  // The accepted value, if the provider called the completion.
  const std::optional<T>& result() const { return *slot_; }

 private:
  std::shared_ptr<std::optional<T>> slot_;
};

// The three requests a widget's timeline provider answers.
template <class EntryT>
class TimelineProvider {
 public:
  using Entry = EntryT;
  virtual ~TimelineProvider() = default;
  virtual Entry placeholder(const TimelineProviderContext& context) const = 0;
  virtual void getSnapshot(const TimelineProviderContext& context, Completion<Entry> completion) const = 0;
  virtual void getTimeline(const TimelineProviderContext& context,
                           Completion<Timeline<Entry>> completion) const = 0;
};

}  // namespace platform::widgets
