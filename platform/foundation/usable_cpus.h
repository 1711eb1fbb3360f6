#pragma once

namespace platform {

// The CPUs this process may run on (its affinity mask: `taskset`, a container's cpuset), at least 1. A pool
// sized by the machine's core count would start threads that only wait for each other.
unsigned usableCpuCount();

}  // namespace platform
