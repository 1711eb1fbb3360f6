// widget-host: the widget host as the system starts it for almost every request. It only chooses the program
// beside it that answers the command line, the lightest that can, and replaces itself with it: the timeline
// commands go to widget-host-timeline (no drawing library), everything else to widget-host-draw, which
// hands `serve` and `--help` on to widget-host-serve. It links nothing but the C library (statically in the
// release build), so the choice costs a small fraction of what starting one of those programs costs.
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host_programs/host_programs.h"

namespace {

const char* programFor(int argc, char** argv) {
  // Subcommands come first on the line, so argv[1] names the command (or asks for help or the version).
  const bool light =
      argc > 1 && std::find(widget_host::kTimelineCommands.begin(), widget_host::kTimelineCommands.end(),
                            std::string_view(argv[1])) != widget_host::kTimelineCommands.end();
  return light ? widget_host::kTimelineHostProgram : widget_host::kDrawingHostProgram;
}

}  // namespace

// A sibling that cannot be started is a fault of the installation: status 70 (EX_SOFTWARE), as every program
// of ours ends on a build fault.
int main(int argc, char** argv) {
  const char* program = programFor(argc, argv);
  // The kernel's link to the running file, not argv[0]: that is whatever the caller typed (a name found on
  // PATH, a symbolic link).
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
  std::string_view running = length > 0 && length < static_cast<ssize_t>(sizeof self)
                                 ? std::string_view(self, static_cast<std::size_t>(length))
                                 : std::string_view(argv[0] ? argv[0] : "");
  const std::size_t slash = running.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : running.substr(0, slash + 1);
  char path[PATH_MAX];
  const int written =
      std::snprintf(path, sizeof path, "%.*s%s", static_cast<int>(folder.size()), folder.data(), program);
  if (written < 0 || written >= static_cast<int>(sizeof path)) {
    std::fprintf(stderr, "widget-host: cannot start %s: the folder's path is too long\n", program);
    return EX_SOFTWARE;
  }
  argv[0] = path;
  ::execv(path, argv);
  std::fprintf(stderr, "widget-host: cannot start %s: %s\n", path, std::strerror(errno));
  return EX_SOFTWARE;
}
