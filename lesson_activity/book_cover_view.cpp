#include "lesson_activity/book_cover_view.h"

#include "platform/foundation/url.h"
#include "platform/ui/image.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/shape.h"

namespace lesson_activity {

using namespace platform::ui;

std::shared_ptr<const platform::codecs::DecodedImage> loadBookCover(
    const std::optional<std::string>& urlString, const CoverReadLimits& limits) {
  if (!urlString) return nullptr;
  const std::optional<platform::URL> url = platform::URL::fromString(*urlString);
  if (!url) return nullptr;
  // A cover that cannot be read is drawn as the logo; the reason is in the debug log and the service's log.
  return platform::ui::loadRemoteImage(*url, {.timeoutSeconds = limits.timeoutSeconds,
                                              .maxBytes = limits.maxBytes,
                                              .maxPixels = limits.maxPixels})
      .valueOr(nullptr);
}

View bookCoverView(const FinishLessonActivityContext& context, double side, double cornerRadius,
                   const CoverReadLimits& limits) {
  auto cover = loadBookCover(context.attributes.bookImageUrlString, limits);
  const Image image = cover ? Image(std::move(cover)) : Image("NovaluLogoSmall");
  return image.resizable()
      .aspectRatio(std::nullopt, ContentMode::fill)
      .frame(side, side)
      .clipShape(RoundedRectangle(cornerRadius, RoundedCornerStyle::continuous));
}

}  // namespace lesson_activity
