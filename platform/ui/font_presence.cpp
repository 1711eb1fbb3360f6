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
  Result<void, std::string> found;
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

Result<void, std::string> checkFontsForDrawing() {
  const std::filesystem::path root = Bundle::mainBundlePath();
  PresenceState& presence = state();
  std::lock_guard lock(presence.mutex);
  if (!presence.check) return {};
  if (presence.checkedRoot != root) {
    presence.found = presence.check(root);
    presence.checkedRoot = root;
    presence.warned = false;
  }
  if (presence.found || !presence.allowed) return presence.found;
  if (!presence.warned) {
    std::cerr << "widget-host: drawing anyway (--allow-missing-fonts), the pictures will be wrong: "
              << presence.found.error() << "\n";
    presence.warned = true;
  }
  return {};
}

}  // namespace platform::ui
