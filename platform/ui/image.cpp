#include "platform/ui/image.h"

#include "platform/ui/bundle.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Not resizable: its point size whatever it is offered. Resizable: the whole proposal (its point size on an
// unspecified axis). A missing or undecodable image is nothing: size zero, nothing drawn.
class ImageNode final : public ViewNode {
 public:
  ImageNode(ImageContent content, std::string assetName)
      : content_(std::move(content)), assetName_(std::move(assetName)) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    ImageContent resolved = resolve(context);
    Size points = pointSize(resolved);
    if (!resolved.resizable) return points;
    return proposal.replacingUnspecifiedDimensions(points);
  }

  LayoutNode place(const Rect& bounds, const ProposedSize&, const LayoutContext& context) const override {
    LayoutNode node = containerNode(LayoutNodeKind::image, bounds, {});
    node.content = resolve(context);
    return node;
  }

 private:
  static Size pointSize(const ImageContent& content) {
    if (!content.present() || content.scale <= 0) return {};
    return {content.pixelWidth() / content.scale, content.pixelHeight() / content.scale};
  }

  ImageContent resolve(const LayoutContext& context) const {
    ImageContent resolved = content_;
    if (!assetName_.empty()) {
      const EnvironmentValues& env = context.environment;
      if (auto found = env.resources().image(assetName_, env.displayScale)) {
        resolved.asset = found->asset;
        resolved.scale = found->scale;
      }
    }
    return resolved;
  }

  ImageContent content_;
  std::string assetName_;
};

}  // namespace

int ImageContent::pixelWidth() const { return image ? image->width : asset ? asset->width() : 0; }
int ImageContent::pixelHeight() const { return image ? image->height : asset ? asset->height() : 0; }

std::shared_ptr<const codecs::DecodedImage> ImageContent::pixels() const {
  if (image) return image;
  return asset ? asset->decoded() : nullptr;
}

Image::Image(std::string assetName) : assetName_(std::move(assetName)) {}

Image::Image(std::shared_ptr<const codecs::DecodedImage> decoded, double scale)
    : decoded_(std::move(decoded)), scale_(scale > 0 ? scale : 1) {}

Image Image::resizable(EdgeInsets capInsets, ResizingMode mode) const {
  Image copy = *this;
  copy.resizable_ = true;
  copy.capInsets_ = capInsets;
  copy.mode_ = mode;
  return copy;
}

Image::operator View() const {
  ImageContent content;
  content.image = decoded_;
  content.source = assetName_.empty() ? "data" : assetName_;
  content.scale = scale_;
  content.resizable = resizable_;
  content.capInsets = capInsets_;
  content.resizingMode = mode_;
  return View(std::make_shared<ImageNode>(std::move(content), assetName_));
}

}  // namespace platform::ui
