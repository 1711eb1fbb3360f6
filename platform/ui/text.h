#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

// A text leaf. From a localizable key (looked up in the bundle's string table for the locale in force, the
// key itself when absent, an integer as its argument, formatted as Foundation does), or verbatim. Font,
// colour, line limit and minimum scale factor come from the environment, so `.font(...)` works on the text or
// on any view above it.
class Text : public ViewModifiers<Text> {
 public:
  Text(std::string key);                             // NOLINT(google-explicit-constructor)
  Text(const char* key) : Text(std::string(key)) {}  // NOLINT(google-explicit-constructor)
  Text(std::string key, std::int64_t number);
  // A string shown as it stands, never looked up.
  static Text verbatim(std::string content);

  operator View() const;  // NOLINT(google-explicit-constructor)

 private:
  std::string content_;
  std::optional<std::int64_t> number_;
  bool verbatim_ = false;
};

}  // namespace platform::ui
