#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/json_fwd.h"
#include "platform/ui/view.h"
#include "platform/widgets/timeline.h"

namespace platform::widgets {

// One timeline entry with its type erased: the host needs its date, and hands the value back to the
// configuration for its JSON description and its view.
struct AnyEntry {
  Date date;
  std::any value;
};

struct AnyTimeline {
  std::vector<AnyEntry> entries;
  TimelineReloadPolicy policy;
};

struct ActivityDescription;  // activity_configuration.h

// The configuration a widget's body returns: a static one (identity, offered families and the erased provider
// requests) or a Live Activity's (see activity_configuration.h), which has no timeline and no families.
class WidgetConfiguration {
 public:
  // Builds the view of one entry; the entry's type is the provider's, checked when the configuration is made.
  using ContentRoutine = std::function<ui::View(const std::any& entry)>;

  // A Live Activity's configuration; `kind` is the name of its attributes type.
  static WidgetConfiguration activity(std::string kind,
                                      std::shared_ptr<const ActivityDescription> description) {
    WidgetConfiguration configuration;
    configuration.kind_ = std::move(kind);
    configuration.families_.clear();
    configuration.activity_ = std::move(description);
    return configuration;
  }
  // The Live Activity this configuration presents; null for a static widget.
  const std::shared_ptr<const ActivityDescription>& activity() const { return activity_; }

  WidgetConfiguration configurationDisplayName(std::string name) && {
    displayName_ = std::move(name);
    return std::move(*this);
  }
  WidgetConfiguration description(std::string text) && {
    description_ = std::move(text);
    return std::move(*this);
  }
  WidgetConfiguration supportedFamilies(std::vector<WidgetFamily> families) && {
    families_ = std::move(families);
    return std::move(*this);
  }

  const std::string& kind() const { return kind_; }
  const std::string& displayName() const { return displayName_; }
  const std::string& descriptionText() const { return description_; }
  const std::vector<WidgetFamily>& families() const { return families_; }
  // The view the content routine builds for an entry; none when the configuration has no content routine.
  std::optional<ui::View> content(const AnyEntry& entry) const;
  // The entry as the provider's `describeEntry` writes it; the host prints it beside the entry's date.
  Json describe(const AnyEntry& entry) const;

  AnyEntry placeholder(const TimelineProviderContext& context) const { return placeholder_(context); }
  std::optional<AnyEntry> snapshot(const TimelineProviderContext& context) const {
    return snapshot_(context);
  }
  std::optional<AnyTimeline> timeline(const TimelineProviderContext& context) const {
    return timeline_(context);
  }

 private:
  template <class Provider, class Content>
  friend WidgetConfiguration StaticConfiguration(std::string kind, Provider provider, Content content);

  std::string kind_;
  std::string displayName_;
  std::string description_;
  // The platform offers every family unless the widget narrows the list.
  std::vector<WidgetFamily> families_{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                      WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge};
  std::function<AnyEntry(const TimelineProviderContext&)> placeholder_;
  std::function<std::optional<AnyEntry>(const TimelineProviderContext&)> snapshot_;
  std::function<std::optional<AnyTimeline>(const TimelineProviderContext&)> timeline_;
  std::function<Json(const std::any& entry)> describe_;
  ContentRoutine content_;
  std::shared_ptr<const ActivityDescription> activity_;
};

// A widget kind with no user-editable options. `describeEntry(const Entry&) -> Json` is found by
// argument-dependent lookup (its caller includes json.h); `content` turns one entry into one view (or is
// nullptr), and a routine whose result is not a view does not compile.
template <class Provider, class Content>
WidgetConfiguration StaticConfiguration(std::string kind, Provider provider, Content content) {
  using Entry = typename Provider::Entry;
  auto shared = std::make_shared<const Provider>(std::move(provider));
  auto erase = [](const Entry& entry) { return AnyEntry{entry.date, entry}; };
  WidgetConfiguration configuration;
  configuration.kind_ = std::move(kind);
  configuration.describe_ = [](const std::any& entry) {
    return describeEntry(std::any_cast<const Entry&>(entry));
  };
  configuration.placeholder_ = [shared, erase](const TimelineProviderContext& context) {
    return erase(shared->placeholder(context));
  };
  configuration.snapshot_ = [shared,
                             erase](const TimelineProviderContext& context) -> std::optional<AnyEntry> {
    Completion<Entry> completion;
    shared->getSnapshot(context, completion);
    if (!completion.result()) return std::nullopt;
    return erase(*completion.result());
  };
  configuration.timeline_ = [shared,
                             erase](const TimelineProviderContext& context) -> std::optional<AnyTimeline> {
    Completion<Timeline<Entry>> completion;
    shared->getTimeline(context, completion);
    if (!completion.result()) return std::nullopt;
    AnyTimeline timeline{{}, completion.result()->policy};
    for (const Entry& entry : completion.result()->entries) timeline.entries.push_back(erase(entry));
    return timeline;
  };
  if constexpr (!std::is_same_v<Content, std::nullptr_t>) {
    configuration.content_ = [content](const std::any& entry) -> ui::View {
      return content(std::any_cast<const Entry&>(entry));
    };
  }
  return configuration;
}

// A widget: its body is its configuration.
class Widget {
 public:
  virtual ~Widget() = default;
  virtual WidgetConfiguration body() const = 0;
};

// The ordered group of widgets an extension declares.
class WidgetBundle {
 public:
  virtual ~WidgetBundle() = default;
  virtual std::vector<std::unique_ptr<Widget>> body() const = 0;
};

// Builds a bundle body from widget types, each made with no arguments, in the order given.
template <class... Widgets>
std::vector<std::unique_ptr<Widget>> widgetList() {
  std::vector<std::unique_ptr<Widget>> widgets;
  (widgets.push_back(std::make_unique<Widgets>()), ...);
  return widgets;
}

// The configuration of `kind` among a bundle's widgets; null when none has it.
inline const WidgetConfiguration* widgetOfKind(const std::vector<WidgetConfiguration>& widgets,
                                               const std::string& kind) {
  for (const auto& widget : widgets) {
    if (widget.kind() == kind) return &widget;
  }
  return nullptr;
}

}  // namespace platform::widgets
