#pragma once

// A bundle asset resampled to the pixels it covers where it is drawn. A widget shows its 192-pixel assets at
// a hundred pixels or so: decoding and resampling them was a third of a cold render's work, for the same
// pixels every time. They are resampled once (Cairo's GOOD filter, as every drawn image), kept for the
// process and in the user's cache folder, keyed by the hash of the asset's file and the size drawn, so that
// the next render of any process copies them as they are.

#include <memory>

#include "platform/codecs/decode_image.h"
#include "platform/ui/asset_file.h"

namespace platform::drawing {

// The asset's pixels resampled to `width` x `height` (premultiplied ARGB32): from this process's memory,
// else from the cache folder (a file that is not the user's own, or not exactly what this function writes,
// is not read), else decoded and resampled now and then written there (a failure to write is no failure:
// the next render resamples again). None when the asset does not decode or the size is beyond
// `kMostDrawnAssetPixels`.
std::shared_ptr<const codecs::DecodedImage> drawnAssetPixels(
    const std::shared_ptr<const ui::AssetFile>& asset, int width, int height);

// Larger drawings (a picture's whole background) are resampled where they are drawn, as other images are.
inline constexpr long kMostDrawnAssetPixels = 512L * 512;

}  // namespace platform::drawing
