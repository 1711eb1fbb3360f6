#pragma once

#include <memory>
#include <string>

#include "platform/codecs/decode_image.h"
#include "platform/ui/layout_node.h"
#include "platform/ui/view.h"

namespace platform::ui {

// An image leaf: a bundle asset by name (the variant for the display scale; point size = pixels / k), or
// decoded pixels. Not resizable it keeps its point size whatever it is offered; a missing asset is an
// empty view of size zero, never a failure.
class Image : public ViewModifiers<Image> {
 public:
  explicit Image(std::string assetName);
  // Pixels decoded elsewhere (a cover), at `scale` pixels per point.
  explicit Image(std::shared_ptr<const codecs::DecodedImage> decoded, double scale = 1);

  // Accepts any proposal and stretches (or tiles) the picture into it; cap insets stay unscaled.
  Image resizable(EdgeInsets capInsets = {}, ResizingMode mode = ResizingMode::stretch) const;

  operator View() const;  // NOLINT(google-explicit-constructor)

 private:
  std::string assetName_;
  std::shared_ptr<const codecs::DecodedImage> decoded_;
  double scale_ = 1;
  bool resizable_ = false;
  EdgeInsets capInsets_;
  ResizingMode mode_ = ResizingMode::stretch;
};

}  // namespace platform::ui
