#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/codecs/decode_image.h"
#include "platform/ui/animation.h"
#include "platform/ui/appearance.h"
#include "platform/ui/asset_file.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/shape_geometry.h"
#include "platform/ui/shape_style.h"
#include "platform/ui/text_run.h"

namespace platform::ui {

// One laid-out line of text, as it is drawn.
struct TextLine {
  std::string text;
  double width = 0;
};

// A laid-out text: the string shown (after wrapping and truncation) and the one it came from, the face asked
// for and the face drawn, and the faces that draw each stretch of it, the fallback chain's included.
struct TextContent {
  std::string shown;
  std::string source;
  std::vector<TextLine> lines;
  TextFonts fonts;
  bool rightToLeft = false;  // the paragraph direction the lines are drawn in
  std::string faceAsked;
  std::string faceDrawn;
  double size = 0;         // points, after any scaling down
  double nominalSize = 0;  // points, as the font asked
  double lineHeight = 0;
  Color color;
};

// How a resizable image fills a larger frame.
enum class ResizingMode { stretch, tile };

// A laid-out image: pixels drawn into the node's frame.
struct ImageContent {
  std::shared_ptr<const codecs::DecodedImage> image;  // pixels given as such (data, a cover)
  std::shared_ptr<const AssetFile> asset;             // a bundle asset, decoded when it is drawn
  std::string source;                                 // the asset name, or "data"
  double scale = 1;                                   // pixels per point of the image
  bool resizable = false;
  EdgeInsets capInsets;
  ResizingMode resizingMode = ResizingMode::stretch;

  // Neither pixels nor an asset: nothing is drawn (missing or undecodable).
  bool present() const { return image || asset; }
  int pixelWidth() const;
  int pixelHeight() const;
  // The pixels to draw: the given ones, or the asset's decoded at the first ask; none when there are none.
  std::shared_ptr<const codecs::DecodedImage> pixels() const;
};

// A stroke of a shape: its paint and its style.
struct ShapeStroke {
  AnyShapeStyle style;
  StrokeStyle stroke;
};

// A laid-out shape, colour or gradient: the outline in the node's frame, its fill and stroke.
struct ShapeContent {
  ShapeGeometry geometry;
  double trimFrom = 0;
  double trimTo = 1;
  std::optional<AnyShapeStyle> fill;
  std::optional<ShapeStroke> stroke;
  bool mirrored = false;  // drawn flipped about the frame's vertical centre line (a right-to-left layout)
};

// An `animation(_:value:)` in force on a subtree: its curve and the value it watches.
struct AnimationMark {
  Animation animation;
  double value = 0;
};

// What made a node: a leaf, a container or the modifier that wrapped its child.
enum class LayoutNodeKind {
  empty,
  text,
  image,
  shape,
  color,
  gradient,
  spacer,
  hstack,
  vstack,
  zstack,
  geometryReader,
  frame,
  padding,
  offset,
  overlay,
  background,
  containerBackground,
  clipShape,
  rotationEffect,
  aspectRatio,
  animation,
};
// The kind's name as the layout dump prints it: "text", "hstack", "containerBackground", ...
std::string_view layoutNodeKindName(LayoutNodeKind kind);

// How the system draws a whole presentation in its appearance: the rendering mode and its colours, what it
// draws behind the presentation, and how much it magnifies it (StandBy). The renderer reads it; the layout
// dump names the appearance and the mode.
struct PresentationRendering {
  Appearance appearance;
  WidgetRenderingMode mode = WidgetRenderingMode::fullColor;
  // Accented: the template colours of the default and the accent group.
  Color defaultGroup = Color::white();
  Color accentGroup = Color::white();
  // Vibrant: every colour becomes this one, as bright as it was.
  Color monochrome = Color::white();
  std::optional<Color> backdrop;  // fills the whole picture beneath the tree
  double magnification = 1;       // the tree is drawn this many times its laid-out size
};

// A node of the layout result. Frames are absolute, in points; the renderer and the layout dump read only
// this tree, never the view values.
struct LayoutNode {
  LayoutNodeKind kind = LayoutNodeKind::empty;
  Rect frame;
  double opacity = 1;  // this node's own factor; a group with opacity below 1 is composited as a whole
  std::variant<std::monostate, TextContent, ImageContent, ShapeContent> content;
  std::optional<ShapeGeometry> clip;  // content and children are clipped to this outline of `frame`
  double rotation = 0;                // radians about the frame's centre, clockwise on screen
  std::optional<AnimationMark> animation;
  std::string id;                   // identity given by `ForEach` or `id(_:)`
  std::optional<std::string> link;  // set by `widgetURL(_:)`
  // Set by `widgetAccentable(_:)` and `widgetAccentedRenderingMode(_:)` for the subtree, the innermost
  // winning: the group drawn in the accented rendering mode, and how full-colour images are drawn there.
  std::optional<bool> accentable;
  std::optional<WidgetAccentedRenderingMode> accentedRenderingMode;
  // Set on the root of a picture placed into a larger scene (layout_placement.h): the subtree is drawn as
  // its own presentation, with its backdrop, mode and magnification, while the scene keeps its own.
  std::shared_ptr<const PresentationRendering> rendering;
  std::vector<LayoutNode> children;  // back to front
};

// The localization a presentation was laid out in: the device's preferred languages, the localization
// that ran, the current locale and the layout direction, as the layout dump names them.
struct LayoutLocalization {
  std::vector<std::string> languages;
  std::string localization;
  std::string locale;
  bool rightToLeft = false;
};

// A whole laid-out presentation: its size (as drawn, magnification included), its link (widget URL) where
// one was set, how the system draws it, and the tree.
struct LayoutResult {
  Size size;
  LayoutLocalization localization;
  PresentationRendering rendering;
  std::optional<std::string> link;
  LayoutNode root;
};

}  // namespace platform::ui
