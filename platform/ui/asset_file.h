#pragma once

#include <memory>
#include <mutex>
#include <span>

#include "platform/codecs/decode_image.h"
#include "platform/foundation/data.h"

namespace platform::ui {

// An image asset's file as the bundle read it: its bytes and the pixel size its header gives. Laying out
// needs only the size, so the pixels are decoded when something asks for them (a drawing that has no
// prepared copy of them at the size it draws), once, whichever thread asks first.
class AssetFile {
 public:
  AssetFile(Data bytes, int width, int height, codecs::DecodeLimits limits)
      : bytes_(std::move(bytes)), width_(width), height_(height), limits_(limits) {}

  int width() const { return width_; }
  int height() const { return height_; }
  // The file's bytes: what identifies its pixels (a drawing's cache of them is keyed by their hash).
  std::span<const std::byte> bytes() const { return bytes_; }
  // The decoded pixels (premultiplied ARGB32); none when the data does not decode, or decodes to another
  // size than its header gave.
  std::shared_ptr<const codecs::DecodedImage> decoded() const;

 private:
  Data bytes_;
  int width_;
  int height_;
  codecs::DecodeLimits limits_;
  mutable std::once_flag decodeOnce_;
  mutable std::shared_ptr<const codecs::DecodedImage> decoded_;
};

}  // namespace platform::ui
