// Feeds arbitrary bytes to the Live Activity's attributes and content-state decoders, as widget-host reads
// them from --attributes and --state. Whatever decodes must encode and decode back to the same record.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lesson_activity/finish_lesson_activity_attributes.h"
#include "platform/foundation/json.h"

namespace {

using lesson_activity::FinishLessonActivityAttributes;

void checkAttributes(std::string_view text) {
  const auto decoded = lesson_activity::parseFinishLessonActivityAttributes(text);
  if (!decoded) return;
  const auto encoded = lesson_activity::encode(*decoded);
  if (!encoded) std::abort();  // the parser takes only UTF-8, so every decoded text can be written back
  const auto again = lesson_activity::decodeFinishLessonActivityAttributes(*encoded);
  if (!again || again->bookId != decoded->bookId || again->bookTitle != decoded->bookTitle ||
      again->bookImageUrlString != decoded->bookImageUrlString ||
      again->didHitStreakToday != decoded->didHitStreakToday ||
      again->currentStreak != decoded->currentStreak) {
    std::abort();
  }
}

void checkState(std::string_view text) {
  const auto decoded = lesson_activity::parseContentState(text);
  if (!decoded) return;
  if (!std::isfinite(decoded->progress)) std::abort();  // JSON holds no infinity and no NaN
  const auto encoded = lesson_activity::encode(*decoded);
  if (!encoded) std::abort();
  const auto again = lesson_activity::decodeContentState(*encoded);
  if (!again || !(*again == *decoded)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkAttributes(text);
  checkState(text);
  return 0;
}
