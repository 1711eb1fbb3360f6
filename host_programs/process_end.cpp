#include "host_programs/process_end.h"

#include <cstdio>
#include <cstdlib>

namespace host_programs {

void endProcess(int status) {
#if defined(__SANITIZE_ADDRESS__)
  std::exit(status);
#else
  // The C++ streams write through stdio (they are kept in step with it), and standard output is closed by
  // now: only a stdio stream some library left unflushed could still hold a line.
  std::fflush(nullptr);
  std::_Exit(status);
#endif
}

}  // namespace host_programs
