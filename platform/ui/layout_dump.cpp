#include "platform/ui/layout_dump.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/json.h"

namespace platform::ui {
namespace {

// Four decimals keep dumps readable and stable against floating-point noise.
double rounded(double value) {
  if (!std::isfinite(value)) return value;
  double result = std::round(value * 10000) / 10000;
  return result == 0 ? 0 : result;
}

Json frameJson(const Rect& rect) {
  return Json::array({rounded(rect.x()), rounded(rect.y()), rounded(rect.width()), rounded(rect.height())});
}

Json styleJson(const AnyShapeStyle& style) {
  if (const auto* color = std::get_if<Color>(&style.paint)) return hexString(*color);
  const auto& gradient = std::get<LinearGradientStyle>(style.paint);
  Json stops = Json::array();
  for (const auto& stop : gradient.gradient.stops) {
    stops.push_back({{"color", hexString(stop.color)}, {"location", rounded(stop.location)}});
  }
  return {{"linearGradient", stops},
          {"startPoint", {rounded(gradient.startPoint.x), rounded(gradient.startPoint.y)}},
          {"endPoint", {rounded(gradient.endPoint.x), rounded(gradient.endPoint.y)}}};
}

const char* capName(LineCap cap) {
  switch (cap) {
    case LineCap::round:
      return "round";
    case LineCap::square:
      return "square";
    case LineCap::butt:
      break;
  }
  return "butt";
}

const char* joinName(LineJoin join) {
  switch (join) {
    case LineJoin::round:
      return "round";
    case LineJoin::bevel:
      return "bevel";
    case LineJoin::miter:
      break;
  }
  return "miter";
}

Json nodeJson(const LayoutNode& node, double parentOpacity) {
  double opacity = parentOpacity * node.opacity;
  Json out = {{"kind", layoutNodeKindName(node.kind)},
              {"frame", frameJson(node.frame)},
              {"opacity", rounded(opacity)}};
  if (!node.id.empty()) out["id"] = node.id;
  if (node.link) out["link"] = *node.link;
  if (node.accentable) out["accentable"] = *node.accentable;
  if (node.accentedRenderingMode)
    out["accentedRenderingMode"] = accentedRenderingModeName(*node.accentedRenderingMode);
  if (node.rendering) {
    Json rendering = {{"appearance", appearanceName(node.rendering->appearance)},
                      {"renderingMode", renderingModeName(node.rendering->mode)}};
    if (node.rendering->magnification != 1)
      rendering["magnification"] = rounded(node.rendering->magnification);
    out["rendering"] = std::move(rendering);
  }
  if (node.rotation != 0) out["rotationDegrees"] = rounded(node.rotation * 180 / 3.14159265358979323846);
  if (node.clip) {
    out["clipShape"] = {{"shape", shapeKindName(node.clip->kind)},
                        {"cornerRadius", rounded(node.clip->effectiveCornerRadius(node.frame))}};
  }
  if (node.animation) {
    out["animation"] = {{"duration", node.animation->animation.duration}, {"value", node.animation->value}};
  }
  if (const auto* text = std::get_if<TextContent>(&node.content)) {
    out["text"] = text->shown;
    if (text->source != text->shown) out["source"] = text->source;
    out["font"] = {{"asked", text->faceAsked}, {"drawn", text->faceDrawn}, {"size", rounded(text->size)}};
    Json runs = Json::array();
    for (const auto& run : text->fonts.runs)
      runs.push_back({{"text", run.text}, {"font", {{"drawn", run.face}, {"file", run.file}}}});
    out["runs"] = std::move(runs);
    out["missingGlyphs"] = text->fonts.missingGlyphs;
    out["brokenClusters"] = text->fonts.brokenClusters;
    out["color"] = hexString(text->color);
  } else if (const auto* image = std::get_if<ImageContent>(&node.content)) {
    out["image"] = image->source;
    if (!image->present()) out["missing"] = true;
    if (image->resizable) out["resizable"] = true;
  } else if (const auto* shape = std::get_if<ShapeContent>(&node.content)) {
    if (node.kind == LayoutNodeKind::shape) {
      out["shape"] = shapeKindName(shape->geometry.kind);
      if (shape->geometry.kind == ShapeGeometry::Kind::roundedRectangle ||
          shape->geometry.kind == ShapeGeometry::Kind::capsule) {
        out["cornerRadius"] = rounded(shape->geometry.effectiveCornerRadius(node.frame));
      }
      if (shape->trimFrom != 0 || shape->trimTo != 1)
        out["trim"] = {rounded(shape->trimFrom), rounded(shape->trimTo)};
      if (shape->mirrored) out["mirrored"] = true;
    }
    if (shape->fill) out["fill"] = styleJson(*shape->fill);
    if (shape->stroke) {
      out["stroke"] = {{"style", styleJson(shape->stroke->style)},
                       {"lineWidth", rounded(shape->stroke->stroke.lineWidth)},
                       {"lineCap", capName(shape->stroke->stroke.lineCap)},
                       {"lineJoin", joinName(shape->stroke->stroke.lineJoin)}};
    }
  }
  if (!node.children.empty()) {
    Json children = Json::array();
    for (const auto& child : node.children) children.push_back(nodeJson(child, opacity));
    out["children"] = std::move(children);
  }
  return out;
}

}  // namespace

std::string hexString(const Color& color) {
  auto byte = [](double component) {
    return static_cast<unsigned>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
  };
  char buffer[10];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(color.red), byte(color.green),
                byte(color.blue), byte(color.opacity));
  return buffer;
}

Json layoutDump(const LayoutResult& result) {
  Json out = {{"size", {rounded(result.size.width), rounded(result.size.height)}},
              {"languages", result.localization.languages},
              {"localization", result.localization.localization},
              {"locale", result.localization.locale},
              {"layoutDirection", result.localization.rightToLeft ? "rightToLeft" : "leftToRight"},
              {"appearance", appearanceName(result.rendering.appearance)},
              {"renderingMode", renderingModeName(result.rendering.mode)}};
  if (result.rendering.magnification != 1) out["magnification"] = rounded(result.rendering.magnification);
  if (result.link) out["link"] = *result.link;
  out["root"] = nodeJson(result.root, 1);
  return out;
}

}  // namespace platform::ui
