#pragma once

#include <cstddef>
#include <span>

#include "platform/codecs/decode_image.h"

// Shared by the decoders whose files carry EXIF; not part of the public interface.
namespace platform::codecs::detail {

// The orientation (1 to 8) recorded in IFD0 of an EXIF block ("Exif\0\0" and a TIFF structure, as a JPEG's
// APP1 segment holds it); 1 (upright) when the block is not EXIF, is malformed, or records no valid value.
int exifOrientation(std::span<const std::byte> exif);

// Turns `image` so it shows upright for an EXIF orientation: 2 to 8 mirror and/or rotate (5 to 8 swap the
// width and the height); 1 and any other value leave it as it is.
void applyExifOrientation(DecodedImage& image, int orientation);

}  // namespace platform::codecs::detail
