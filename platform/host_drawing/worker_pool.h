#pragma once

#include <cstddef>
#include <functional>

namespace platform::host_drawing {

// Runs `work` for 0..count-1 on `workers` threads (the calling one among them), each taking the next index:
// every thread keeps its own fonts, text measurer, device settings and store values (all thread-local), as
// the render service's workers do. Returns when every index has run.
void runOnWorkers(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work);

}  // namespace platform::host_drawing
