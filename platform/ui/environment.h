#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "platform/ui/appearance.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/system_version.h"

namespace platform::ui {

class TextMeasurer;
class Bundle;

// Which way a layout runs: the running localization's script decides (right to left for Arabic, Hebrew,
// Persian, Urdu, ...).
enum class LayoutDirection { leftToRight, rightToLeft };

// Values that flow down the view tree: set by a host at the root, changed by modifiers for everything
// beneath. A key type `K` with `using Value = ...;` and `static Value defaultValue();` adds a value of its
// own (the widget layer adds the widget family this way).
struct EnvironmentValues {
  std::optional<Font> font;              // none: the default body font
  std::optional<Color> foregroundColor;  // none: black (the light-mode primary colour)
  std::optional<int> lineLimit;          // none: unlimited; values below 1 act as 1
  double minimumScaleFactor = 1;         // texts may shrink to this fraction before truncating
  std::string locale;                    // empty: the current locale (localization.h)
  std::string localization;              // empty: the running localization
  double displayScale = 3;               // pixels per point of the device
  // None: the localization's direction. Read at the root of a layout, which it mirrors as a whole.
  std::optional<LayoutDirection> layoutDirection;
  OperatingSystemVersion systemVersion;
  // What the appearance a presentation is shown in tells its views (appearance.h).
  ColorScheme colorScheme = ColorScheme::light;
  WidgetRenderingMode widgetRenderingMode = WidgetRenderingMode::fullColor;
  bool showsWidgetContainerBackground = true;
  EdgeInsets safeAreaInsets;                   // widgets have none; `ignoresSafeArea` expands into these
  std::shared_ptr<TextMeasurer> textMeasurer;  // none: the default measurer (Pango's over the bundle's fonts)
  std::shared_ptr<const Bundle> bundle;        // none: the main bundle

  template <class Key>
  typename Key::Value get() const {
    auto found = extras_.find(std::type_index(typeid(Key)));
    if (found == extras_.end()) return Key::defaultValue();
    return std::any_cast<typename Key::Value>(found->second);
  }
  template <class Key>
  void set(typename Key::Value value) {
    extras_[std::type_index(typeid(Key))] = std::move(value);
  }

  // The locale id in force: `locale`, else the current one.
  std::string effectiveLocale() const;
  // The localization whose strings are shown: `localization`, else the running one.
  std::string effectiveLocalization() const;
  // `layoutDirection`, else right to left exactly when the localization's language is written so.
  LayoutDirection effectiveLayoutDirection() const;
  // The measurer in force: `textMeasurer`, else the default one (text_measurer.h).
  TextMeasurer& measurer() const;
  // The bundle in force: `bundle`, else the main bundle.
  const Bundle& resources() const;

 private:
  std::map<std::type_index, std::any> extras_;
};

}  // namespace platform::ui
