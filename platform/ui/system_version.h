#pragma once

namespace platform::ui {

// The operating system version a presentation is drawn for; views branch on it (container backgrounds from
// 17), and an appearance names the first one that has it.
struct OperatingSystemVersion {
  int major = 17;
  int minor = 0;
  int patch = 0;
  friend auto operator<=>(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

}  // namespace platform::ui
