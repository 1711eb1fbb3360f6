#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lesson_activity/finish_lesson_activity_attributes.h"
#include "platform/codecs/decode_image.h"
#include "platform/ui/view.h"
#include "platform/widgets/activity_configuration.h"

namespace lesson_activity {

using FinishLessonActivityContext = platform::widgets::ActivityViewContext<FinishLessonActivityAttributes>;

// Bounds on reading a cover. The view is evaluated on the main thread inside an extension of about 30 MB, so
// a slow server, a huge file or an image bomb must not hang or kill it: any breach shows the logo instead.
struct CoverReadLimits {
  double timeoutSeconds = 3;                 // whole read, connection included
  std::uint64_t maxBytes = 2u << 20;         // encoded cover
  std::uint64_t maxPixels = 1024ull * 1024;  // decoded: 4 MiB of pixels at most
};

// The cover image at `urlString` (a file URL, or http or https), read whole and decoded within `limits`;
// none when the address is absent or not a URL, or the read or the decode fails in any way.
std::shared_ptr<const platform::codecs::DecodedImage> loadBookCover(
    const std::optional<std::string>& urlString, const CoverReadLimits& limits = {});

// The book's cover (or the "NovaluLogoSmall" asset) filling a `side` × `side` square, cropped to it and
// clipped to a rounded rectangle of `cornerRadius`. Reads the cover afresh on every call.
platform::ui::View bookCoverView(const FinishLessonActivityContext& context, double side, double cornerRadius,
                                 const CoverReadLimits& limits = {});

}  // namespace lesson_activity
