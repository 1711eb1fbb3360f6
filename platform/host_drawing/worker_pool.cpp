/*
 * Spreads indexed work over threads that draw from one atomic counter, so a slow index holds up
 * only its own thread.
 */
#include "platform/host_drawing/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace platform::host_drawing {

void runOnWorkers(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next = 0;
  auto loop = [&] {
    for (std::size_t k = next++; k < count; k = next++) work(k);
  };
  const std::size_t threads = std::min<std::size_t>(std::max(1u, workers), count);
  // Declared after the counter and the loop, so its threads are joined before either is destroyed.
  std::vector<std::jthread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(loop);
  loop();
}

}  // namespace platform::host_drawing
