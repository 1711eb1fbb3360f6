// fetchStreak over a store holding ten years of streak days, as the widget reads it on every timeline.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/foundation/json.h"
#include "streak/streak_store.h"

namespace {

using platform::UserDefaults;

std::filesystem::path seedTenYears(int days) {
  const auto file =
      std::filesystem::temp_directory_path() / ("streak-bench-" + std::to_string(days) + ".sqlite3");
  std::filesystem::remove(file);
  auto writer = UserDefaults::open("group.bench", file, UserDefaults::Access::readWrite).value();
  platform::Json list = platform::Json::array();
  for (int i = 0; i < days; ++i) {
    list.push_back(streak::encode({platform::Date(800000000.0 + 86400.0 * i + 0.5), i % 17 == 0}));
  }
  const std::string text = list.dump();
  if (!writer->set(streak::StreakStore::kCurrentStreakKey, std::int64_t{days}) ||
      !writer->set(streak::StreakStore::kCompletedStreaksKey, platform::dataFromString(text))) {
    return {};  // the caller reports it
  }
  return file;
}

void BM_FetchStreak(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  const auto file = seedTenYears(days);
  if (file.empty()) {
    state.SkipWithError("the store could not be written");
    return;
  }
  streak::StreakStore store(UserDefaults::open("group.bench", file).value());
  for (auto _ : state) {
    auto snapshot = store.fetchStreak();
    benchmark::DoNotOptimize(snapshot);
    if (snapshot.completedStreaks.size() != static_cast<size_t>(days)) state.SkipWithError("decode failed");
  }
  state.SetItemsProcessed(state.iterations() * days);
  std::filesystem::remove(file);
}
BENCHMARK(BM_FetchStreak)->Arg(7)->Arg(365)->Arg(3653)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
