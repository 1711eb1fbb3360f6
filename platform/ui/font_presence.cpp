#include "platform/ui/font_presence.h"

#include <iostream>
#include <mutex>

#include "platform/ui/bundle.h"

namespace platform::ui {
namespace {

struct PresenceState {
  std::mutex mutex;
  FontPresenceCheck check = nullptr;
  bool allowed = false;
  // The last folder checked and what it lacked; the service's workers ask for every request.
  std::optional<std::filesystem::path> checkedRoot;
  std::optional<std::string> missing;
  bool warned = false;
};

PresenceState& state() {
  static PresenceState presence;
  return presence;
}

}  // namespace

void installFontPresenceCheck(FontPresenceCheck check) {
  std::lock_guard lock(state().mutex);
  state().check = check;
  state().checkedRoot.reset();
}

void allowMissingFonts(bool allowed) {
  std::lock_guard lock(state().mutex);
  state().allowed = allowed;
}

std::optional<std::string> missingForDrawing() {
  const std::filesystem::path root = Bundle::mainBundlePath();
  PresenceState& presence = state();
  std::lock_guard lock(presence.mutex);
  if (!presence.check) return std::nullopt;
  if (presence.checkedRoot != root) {
    presence.missing = presence.check(root);
    presence.checkedRoot = root;
    presence.warned = false;
  }
  if (!presence.missing || !presence.allowed) return presence.missing;
  if (!presence.warned) {
    std::cerr << "widget-host: drawing anyway (--allow-missing-fonts), the pictures will be wrong: "
              << *presence.missing << "\n";
    presence.warned = true;
  }
  return std::nullopt;
}

}  // namespace platform::ui
