#pragma once

#include <stdexcept>

namespace platform {

// Exit statuses of every program of ours: 0 done, 1 failure, 2 bad input on the command line or in a file it
// names, 70 a build fault (sysexits' EX_SOFTWARE). A library never ends the process itself: it throws
// `BuildFault`, and the program's entry turns that into kExitSoftware.
enum ExitStatus : int {
  kExitOk = 0,
  kExitFailure = 1,
  kExitUsage = 2,
  kExitSoftware = 70,
};

// A fault of the build, not of the input (an app-group identifier that names no suite, say): the program
// cannot do anything useful, says so in one line and ends with kExitSoftware.
class BuildFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
