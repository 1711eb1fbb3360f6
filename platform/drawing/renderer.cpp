#include "platform/drawing/renderer.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/codecs/encode_png.h"
#include "platform/drawing/rendering_mode_paint.h"
#include "platform/drawing/shape_path.h"
#include "platform/drawing/text_drawing.h"
#include "platform/foundation/file_write.h"

namespace platform::drawing {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_status_t appendToData(void* closure, const unsigned char* bytes, unsigned int length) {
  auto* out = static_cast<Data*>(closure);
  const auto* first = reinterpret_cast<const std::byte*>(bytes);
  out->insert(out->end(), first, first + length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo names the images and surfaces of an SVG after their process-wide unique ids ("image67"), so the same
// drawing gave different bytes in a fresh process and in a warm one. Renumbered in order of first appearance,
// the ids depend on the document alone. Only `id="` and `#` references carry them; base64 data has neither
// character, and text is drawn as glyph paths.
Data withDocumentIds(const Data& svg) {
  const std::string_view text = stringView(svg);
  std::string out;
  out.reserve(text.size());
  std::map<std::string, int> renumbered;  // "image67" -> 1
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::size_t name = 0;
    if (text[at] == '#') {
      name = at + 1;
    } else if (text.compare(at, 4, "id=\"") == 0) {
      name = at + 4;
    } else {
      continue;
    }
    for (std::string_view kind : {std::string_view("image"), std::string_view("surface")}) {
      if (text.compare(name, kind.size(), kind) != 0) continue;
      std::size_t end = name + kind.size();
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      if (end == name + kind.size()) continue;
      const std::string id(text.substr(name, end - name));
      const int number = renumbered.emplace(id, static_cast<int>(renumbered.size()) + 1).first->second;
      out.append(text.substr(copied, name + kind.size() - copied));
      out.append(std::to_string(number));
      copied = end;
      at = end - 1;
      break;
    }
  }
  out.append(text.substr(copied));
  return dataFromString(out);
}

Result<void, std::string> writeData(const Result<Data, std::string>& bytes,
                                    const std::filesystem::path& path) {
  if (!bytes) return Failure{bytes.error()};
  if (auto written = writeFileReplacing(path, *bytes); !written) return Failure{written.error()};
  return {};
}

void setSource(cairo_t* cr, const ui::AnyShapeStyle& style, const ui::Rect& rect) {
  if (const auto* color = std::get_if<ui::Color>(&style.paint)) {
    cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->opacity);
    return;
  }
  const auto& gradient = std::get<ui::LinearGradientStyle>(style.paint);
  cairo_pattern_t* pattern = cairo_pattern_create_linear(
      rect.x() + gradient.startPoint.x * rect.width(), rect.y() + gradient.startPoint.y * rect.height(),
      rect.x() + gradient.endPoint.x * rect.width(), rect.y() + gradient.endPoint.y * rect.height());
  for (const auto& stop : gradient.gradient.stops) {
    cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green,
                                      stop.color.blue, stop.color.opacity);
  }
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

void applyStroke(cairo_t* cr, const ui::StrokeStyle& style) {
  cairo_set_line_width(cr, style.lineWidth);
  cairo_set_line_cap(cr, style.lineCap == ui::LineCap::round    ? CAIRO_LINE_CAP_ROUND
                         : style.lineCap == ui::LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                                : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, style.lineJoin == ui::LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                          : style.lineJoin == ui::LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                  : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, style.miterLimit);
  cairo_set_dash(cr, style.dash.empty() ? nullptr : style.dash.data(), static_cast<int>(style.dash.size()),
                 style.dashPhase);
}

void drawShape(cairo_t* cr, const ui::ShapeContent& shape, const ui::Rect& frame, const Repaint& repaint) {
  if (shape.mirrored) {
    cairo_save(cr);
    // Flipped about the frame's vertical centre line: outline, trim, fill and gradient alike.
    const double axis = frame.center().x;
    cairo_translate(cr, axis, 0);
    cairo_scale(cr, -1, 1);
    cairo_translate(cr, -axis, 0);
  }
  if (shape.fill) {
    cairo_new_path(cr);
    appendShapePath(cr, shape.geometry, frame, shape.trimFrom, shape.trimTo);
    setSource(cr, repainted(*shape.fill, repaint), frame);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  if (shape.stroke) {
    cairo_new_path(cr);
    appendShapePath(cr, shape.geometry, frame, shape.trimFrom, shape.trimTo);
    setSource(cr, repainted(shape.stroke->style, repaint), frame);
    applyStroke(cr, shape.stroke->stroke);
    cairo_stroke(cr);
  }
  if (shape.mirrored) cairo_restore(cr);
}

// Draws the part of the picture in `source` (pixels) into `target` (points).
void drawPatch(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh,
               const ui::Rect& target, bool tile) {
  if (sw <= 0 || sh <= 0 || target.width() <= 0 || target.height() <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, target.x(), target.y(), target.width(), target.height());
  cairo_clip(cr);
  cairo_translate(cr, target.x(), target.y());
  double scaleX = tile ? 1 : target.width() / sw;
  double scaleY = tile ? 1 : target.height() / sh;
  cairo_scale(cr, scaleX, scaleY);
  cairo_set_source_surface(cr, surface, -sx, -sy);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(pattern, tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// A surface that owns a copy of `image`: vector surfaces keep their sources until the document is finished,
// after a repainted image of the drawing has gone.
SurfacePtr ownedSurface(const codecs::DecodedImage& image) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface.get());
  unsigned char* rows = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(rows + static_cast<std::size_t>(y) * stride,
                image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                static_cast<std::size_t>(image.width) * 4);
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

void drawImage(cairo_t* cr, const ui::ImageContent& content, const ui::Rect& frame, const Repaint& repaint) {
  const auto& image = content.image;
  if (!image || image->width <= 0 || image->height <= 0) return;
  SurfacePtr surface;
  if (repaint.kind != Repaint::Kind::asDrawn) {
    // Repainted at each drawing: images are icons of a few thousand pixels, drawn in any group.
    surface = ownedSurface(repainted(*image, repaint));
  } else {
    // Cairo only reads the pixels; the const_cast never leads to a write.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image->pixels.data()));
    surface.reset(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image->width, image->height,
                                                      image->width * 4));
  }
  double w = image->width;
  double h = image->height;
  const ui::EdgeInsets& caps = content.capInsets;
  bool tile = content.resizingMode == ui::ResizingMode::tile;
  if (!content.resizable || (caps == ui::EdgeInsets{} && !tile)) {
    drawPatch(cr, surface.get(), 0, 0, w, h, frame, false);
    return;
  }
  // Nine patches: corners keep their point size, edges and middle stretch (or tile).
  double s = content.scale;
  double xs[4] = {0, caps.leading * s, w - caps.trailing * s, w};
  double ys[4] = {0, caps.top * s, h - caps.bottom * s, h};
  double xt[4] = {frame.x(), frame.x() + caps.leading, frame.maxX() - caps.trailing, frame.maxX()};
  double yt[4] = {frame.y(), frame.y() + caps.top, frame.maxY() - caps.bottom, frame.maxY()};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      bool stretchable = row == 1 || column == 1;
      ui::Rect target{{xt[column], yt[row]}, {xt[column + 1] - xt[column], yt[row + 1] - yt[row]}};
      if (tile && stretchable) {
        cairo_save(cr);
        cairo_scale(cr, 1 / s, 1 / s);
        ui::Rect pixelTarget{{target.x() * s, target.y() * s}, {target.width() * s, target.height() * s}};
        drawPatch(cr, surface.get(), xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row],
                  pixelTarget, true);
        cairo_restore(cr);
      } else {
        drawPatch(cr, surface.get(), xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row],
                  target, false);
      }
    }
  }
}

void drawText(cairo_t* cr, const ui::TextContent& text, const ui::Rect& frame, TextLineDrawer& lines,
              const Repaint& repaint) {
  // A picture drawn in bands draws each line only in the bands it can reach (`lines` lays it out once for
  // all of them). Glyphs may stand out of their line (accents, tall scripts, emoji), so the reach is two
  // lines' worth above and below.
  double clipTop = 0;
  double clipBottom = 0;
  double left = 0;
  double right = 0;
  cairo_clip_extents(cr, &left, &clipTop, &right, &clipBottom);
  const double reach = 2 * std::max(text.lineHeight, text.size);
  double y = frame.y();
  for (const auto& line : text.lines) {
    if (y + text.lineHeight + reach < clipTop || y - reach > clipBottom) {
      y += text.lineHeight;
      continue;
    }
    lines.draw(cr, line.text, text.faceDrawn, text.size, frame.x(), y, repainted(text.color, repaint),
               text.rightToLeft);
    y += text.lineHeight;
  }
}

void fillBackdrop(cairo_t* cr, const ui::PresentationRendering& rendering, const ui::Rect& rect) {
  if (!rendering.backdrop) return;
  // The system's own drawing: never repainted.
  const ui::Color& backdrop = *rendering.backdrop;
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_set_source_rgba(cr, backdrop.red, backdrop.green, backdrop.blue, backdrop.opacity);
  cairo_fill(cr);
}

// Magnifies what is drawn next about `origin`, where the picture's top leading corner is.
void magnifyAbout(cairo_t* cr, const ui::PresentationRendering& rendering, ui::Point origin) {
  if (rendering.magnification == 1) return;
  cairo_translate(cr, origin.x, origin.y);
  cairo_scale(cr, rendering.magnification, rendering.magnification);
  cairo_translate(cr, -origin.x, -origin.y);
}

void drawNode(cairo_t* cr, const ui::LayoutNode& node, TextLineDrawer& lines,
              const ui::PresentationRendering& outer, AccentMarks marks) {
  if (node.opacity <= 0) return;
  // A placed picture starts afresh: its own rendering, and none of the scene's marks.
  const ui::PresentationRendering& rendering = node.rendering ? *node.rendering : outer;
  marks = (node.rendering ? AccentMarks{} : marks).within(node);
  cairo_save(cr);
  if (node.rotation != 0) {
    ui::Point c = node.frame.center();
    cairo_translate(cr, c.x, c.y);
    cairo_rotate(cr, node.rotation);
    cairo_translate(cr, -c.x, -c.y);
  }
  // Opacity applies to the subtree as one group, so overlapping children do not show through each other.
  bool group = node.opacity < 1;
  if (group) cairo_push_group(cr);
  if (node.clip) {
    cairo_new_path(cr);
    appendShapePath(cr, *node.clip, node.frame);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
  }
  if (node.rendering) {
    fillBackdrop(cr, rendering, node.frame);
    magnifyAbout(cr, rendering, node.frame.origin);
  }
  if (const auto* shape = std::get_if<ui::ShapeContent>(&node.content)) {
    drawShape(cr, *shape, node.frame, paintRepaint(rendering, marks));
  } else if (const auto* text = std::get_if<ui::TextContent>(&node.content)) {
    drawText(cr, *text, node.frame, lines, paintRepaint(rendering, marks));
  } else if (const auto* image = std::get_if<ui::ImageContent>(&node.content)) {
    drawImage(cr, *image, node.frame, imageRepaint(rendering, marks));
  }
  for (const auto& child : node.children) drawNode(cr, child, lines, rendering, marks);
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, node.opacity);
  }
  cairo_restore(cr);
}

void drawResult(cairo_t* cr, const ui::LayoutResult& result, TextLineDrawer& lines) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  const ui::PresentationRendering& rendering = result.rendering;
  fillBackdrop(cr, rendering, ui::Rect{{0, 0}, result.size});
  cairo_save(cr);
  magnifyAbout(cr, rendering, {0, 0});
  drawNode(cr, result.root, lines, rendering, {});
  cairo_restore(cr);
}

int pixelsFor(double points, double scale) {
  return std::max(1, static_cast<int>(std::lround(points * scale)));
}

// Pictures are drawn in bands of rows, and a PNG is encoded band by band into the memory of one: a whole
// lock screen at 3x is 2 MB of fresh pages, and every page the kernel hands out costs more than drawing the
// picture again (8-15 microseconds a page on the machines we measured). A band is the whole drawing moved up
// by a whole number of pixels: shapes and text come out alike in any band, while a scaled image's filter can
// differ by a unit or two in a few pixels with the offset, so every raster path draws the same bands and the
// pixels of `renderPixels` are exactly those of the PNG.
//
// Bands of about 128 KB, and at most eight of them: each draws the whole tree again, which a large scale
// would otherwise repeat for every few rows.
constexpr std::size_t kBandBytes = 128 * 1024;
constexpr int kMostBands = 8;

int bandRowsFor(int width, int height) {
  const int byBytes = static_cast<int>(kBandBytes / (static_cast<std::size_t>(width) * 4));
  return std::clamp(std::max(byBytes, (height + kMostBands - 1) / kMostBands), 1, height);
}

// The bands of a `width` x `height` picture, top to bottom: `draw(top, rows)` for each until one returns
// false.
template <typename DrawBand>
bool forEachBand(int width, int height, DrawBand draw) {
  const int bandRows = bandRowsFor(width, height);
  for (int top = 0; top < height; top += bandRows) {
    if (!draw(top, std::min(bandRows, height - top))) return false;
  }
  return true;
}

// Rows [top, top + rows) of the picture into `pixels` (cleared, `width` pixels a row).
cairo_status_t drawBand(const ui::LayoutResult& result, double scale, TextLineDrawer& lines,
                        std::uint32_t* pixels, int width, int top, int rows) {
  SurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                         CAIRO_FORMAT_ARGB32, width, rows, width * 4));
  ContextPtr cr(cairo_create(surface.get()));
  cairo_translate(cr.get(), 0, -top);
  cairo_scale(cr.get(), scale, scale);
  drawResult(cr.get(), result, lines);
  cairo_surface_flush(surface.get());
  return cairo_status(cr.get());
}

// Cairo's own words for what stopped a drawing ("out of memory", "invalid matrix").
Failure<std::string> drawingFailed(cairo_status_t status) {
  return Failure{std::string("Cairo could not draw the picture: ") + cairo_status_to_string(status)};
}

// The picture's PNG, its bands drawn and written one at a time. Without `keepAlpha` the first band decides
// whether the file has an alpha channel (widgets and lock screens are opaque, and are written as RGB); a
// picture whose transparency shows only in a later band is drawn again from the top with alpha (no
// presentation of ours is: the Dynamic Island's transparent corners are in its first band).
Result<Data, std::string> writePngBands(const ui::LayoutResult& result, double scale, TextLineDrawer& lines,
                                        bool keepAlpha, PngSteps* steps) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  Clock::duration compressing{};
  const int width = pixelsFor(result.size.width, scale);
  const int height = pixelsFor(result.size.height, scale);
  std::vector<std::uint32_t> band(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(bandRowsFor(width, height)));
  std::optional<codecs::PngWriter> writer;
  bool transparentBelow = false;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  forEachBand(width, height, [&](int top, int rows) {
    std::fill(band.begin(), band.end(), 0);
    status = drawBand(result, scale, lines, band.data(), width, top, rows);
    if (status != CAIRO_STATUS_SUCCESS) return false;
    const bool opaque = !keepAlpha && codecs::allOpaque(band.data(), static_cast<std::size_t>(width) * rows);
    if (!writer) {
      keepAlpha = !opaque;
      writer.emplace(width, height,
                     keepAlpha ? codecs::PngWriter::Channels::rgba : codecs::PngWriter::Channels::rgb);
    } else if (!keepAlpha && !opaque) {
      transparentBelow = true;
      return false;
    }
    const auto writing = Clock::now();
    writer->writeRows(band.data(), rows);
    compressing += Clock::now() - writing;
    return true;
  });
  if (transparentBelow) return writePngBands(result, scale, lines, true, steps);
  const auto finishing = Clock::now();
  // Every picture has a first band (at least one row of one pixel), so a writer exists once drawing
  // succeeded.
  auto data = status == CAIRO_STATUS_SUCCESS && writer ? writer->finish() : std::nullopt;
  if (steps) {
    const auto ended = Clock::now();
    compressing += ended - finishing;
    steps->encodeSeconds += std::chrono::duration<double>(compressing).count();
    steps->drawSeconds += std::chrono::duration<double>(ended - started - compressing).count();
  }
  if (status != CAIRO_STATUS_SUCCESS) return drawingFailed(status);
  if (!data) {
    return Failure{"the PNG encoder failed on a picture of " + std::to_string(width) + "x" +
                   std::to_string(height) + " pixels"};
  }
  return std::move(*data);
}

// Draws the whole result on a document surface (SVG, PDF) and finishes it, so that its stream holds every
// byte; Cairo's status when it failed.
Result<void, std::string> drawDocument(cairo_surface_t* surface, const ui::LayoutResult& result) {
  {
    ContextPtr cr(cairo_create(surface));
    TextLineDrawer lines;
    drawResult(cr.get(), result, lines);
  }
  cairo_surface_finish(surface);
  if (const auto status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS)
    return drawingFailed(status);
  return {};
}

}  // namespace

codecs::DecodedImage renderPixels(const ui::LayoutResult& result, double scale) {
  codecs::DecodedImage image;
  image.width = pixelsFor(result.size.width, scale);
  image.height = pixelsFor(result.size.height, scale);
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
  TextLineDrawer lines;
  forEachBand(image.width, image.height, [&](int top, int rows) {
    drawBand(result, scale, lines, image.pixels.data() + static_cast<std::size_t>(top) * image.width,
             image.width, top, rows);
    return true;
  });
  return image;
}

Result<Data, std::string> renderPngData(const ui::LayoutResult& result, double scale, PngSteps* steps) {
  TextLineDrawer lines;
  return writePngBands(result, scale, lines, false, steps);
}

Result<Data, std::string> renderSvgData(const ui::LayoutResult& result) {
  Data out;
  SurfacePtr surface(
      cairo_svg_surface_create_for_stream(appendToData, &out, result.size.width, result.size.height));
  // Cairo 1.16 writes pt units unless told otherwise.
  cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
  if (auto drawn = drawDocument(surface.get(), result); !drawn) return Failure{drawn.error()};
  return withDocumentIds(out);
}

Result<Data, std::string> renderPdfData(const ui::LayoutResult& result) {
  Data out;
  SurfacePtr surface(
      cairo_pdf_surface_create_for_stream(appendToData, &out, result.size.width, result.size.height));
  // Without fixed dates Cairo stamps the current time and no two files are alike.
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "2001-01-01T00:00:00Z");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_MOD_DATE, "2001-01-01T00:00:00Z");
  if (auto drawn = drawDocument(surface.get(), result); !drawn) return Failure{drawn.error()};
  return out;
}

Result<void, std::string> renderPng(const ui::LayoutResult& result, const std::filesystem::path& path,
                                    double scale) {
  return writeData(renderPngData(result, scale), path);
}

Result<void, std::string> renderSvg(const ui::LayoutResult& result, const std::filesystem::path& path) {
  return writeData(renderSvgData(result), path);
}

Result<void, std::string> renderPdf(const ui::LayoutResult& result, const std::filesystem::path& path) {
  return writeData(renderPdfData(result), path);
}

}  // namespace platform::drawing
