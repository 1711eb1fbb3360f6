#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace host_programs {

// The host's programs, side by side in one folder, lightest first. Each answers every command of the ones
// before it too, so a program run by hand answers what it can itself.
enum class HostProgram { timeline, drawing, serving, apns };

inline constexpr std::array<const char*, 4> kHostProgramNames = {
    "widget-host-timeline",  // loads no drawing library
    "widget-host-draw",      // adds Cairo, Pango and fontconfig
    "widget-host-serve",     // adds the HTTP server and the TLS stack behind it
    "widget-host-apns",      // adds HTTP/2 (libnghttp2) and a TLS server (libssl)
};
constexpr const char* programName(HostProgram program) {
  return kHostProgramNames[static_cast<std::size_t>(program)];
}

struct CommandRoute {
  std::string_view command;
  HostProgram program;
};

// Which program answers each command line, by its first word: the lightest that can. The launcher and the
// programs read this table alone; a command missing here goes to the program that knows every command.
inline constexpr std::array<CommandRoute, 14> kCommandRoutes = {{
    {"list", HostProgram::timeline},
    {"timeline", HostProgram::timeline},
    {"snapshot", HostProgram::timeline},
    {"placeholder", HostProgram::timeline},
    {"week", HostProgram::timeline},
    {"--version", HostProgram::timeline},
    {"render", HostProgram::drawing},
    {"layout", HostProgram::drawing},
    {"preview", HostProgram::drawing},
    {"activity-push", HostProgram::drawing},
    {"goldens", HostProgram::drawing},
    {"serve", HostProgram::serving},
    {"sign", HostProgram::serving},
    {"apns", HostProgram::apns},
}};

// The program for a command line. Help, a line without a command and a word no program knows go to the
// program that knows every command, so help lists them all and an unknown word is named beside them.
constexpr HostProgram programFor(int argc, char** argv) {
  if (argc > 1 && argv[1] != nullptr) {
    for (const CommandRoute& route : kCommandRoutes) {
      if (route.command == argv[1]) return route.program;
    }
  }
  return HostProgram::apns;
}

// Where the programs are, relative to the running program's folder, in the order looked at: beside it (the
// build folder, a copy of it, the helpers handing on to each other), then the installed layout's folder out
// of PATH (bin/widget-host runs libexec/widget-host/widget-host-draw).
inline constexpr std::array<const char*, 2> kHostProgramFolders = {"", "../libexec/widget-host/"};

// Replaces this process with `program` from the first of kHostProgramFolders that holds it, with the same
// arguments (argv[0] becomes its path). Returns only when that fails, with status 70 (EX_SOFTWARE, a fault of
// the installation) after one line on stderr. It uses the C library alone, so the launcher stays a static
// program of a few pages.
int execSibling(const char* program, char** argv);

// Whether `self` answers the command line itself; a program started with a line that a heavier sibling
// answers hands it on with execSibling, in one step.
constexpr bool answeredBy(HostProgram self, int argc, char** argv) { return programFor(argc, argv) <= self; }

}  // namespace host_programs
