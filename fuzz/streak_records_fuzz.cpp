// Feeds arbitrary bytes to the streaming decoder of "completed_streaks" and checks it against the plain one
// (a document tree, then each element): both must take and refuse the same texts and give the same records.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/json.h"
#include "streak/streak_date_model.h"

namespace {

std::optional<std::vector<streak::StreakDateModel>> decodeThroughATree(std::string_view text) {
  const auto json = platform::parseJson(text);
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<streak::StreakDateModel> records;
  for (const auto& element : *json) {
    auto record = streak::decodeStreakDateModel(element);
    if (!record) return std::nullopt;
    records.push_back(*record);
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (streak::decodeStreakDateModels(text) != decodeThroughATree(text)) std::abort();
  return 0;
}
