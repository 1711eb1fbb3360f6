#include "lesson_activity/book_cover_view.h"

#include <span>

#include "platform/foundation/resource_read.h"
#include "platform/foundation/url.h"
#include "platform/ui/image.h"
#include "platform/ui/shape.h"

namespace lesson_activity {

using namespace platform::ui;

std::shared_ptr<const platform::codecs::DecodedImage> loadBookCover(
    const std::optional<std::string>& urlString, const CoverReadLimits& limits) {
  if (!urlString) return nullptr;
  const std::optional<platform::URL> url = platform::URL::fromString(*urlString);
  if (!url) return nullptr;
  // The reader accepts file, http and https only, and enforces the byte cap while reading (not only from a
  // declared length), so an endless or oversized body stops at the cap.
  const auto read = platform::readWholeResource(
      *url, {.timeoutSeconds = limits.timeoutSeconds, .maxBytes = limits.maxBytes});
  if (!read) return nullptr;
  auto decoded = platform::codecs::decodeImage(
      std::span<const std::byte>(*read),
      {.maxBytes = static_cast<std::size_t>(limits.maxBytes), .maxPixels = limits.maxPixels});
  if (!decoded) return nullptr;
  return std::make_shared<const platform::codecs::DecodedImage>(std::move(*decoded));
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
