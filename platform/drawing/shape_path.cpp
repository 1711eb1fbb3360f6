#include "platform/drawing/shape_path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::drawing {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The continuous corner's extent along each edge, in units of the clamped radius.
constexpr double kContinuousExtent = 1.52866483;

struct Vec {
  double x;
  double y;
};

// One continuous corner, from the incoming edge to the outgoing one. `back` points from the corner along
// the incoming edge, `forward` along the outgoing edge; offsets are in units of r.
void continuousCorner(cairo_t* cr, Vec corner, Vec back, Vec forward, double r) {
  auto at = [&](double dx, double dy) {
    return Vec{corner.x + (dx * back.x + dy * forward.x) * r, corner.y + (dx * back.y + dy * forward.y) * r};
  };
  auto curve = [&](Vec a, Vec b, Vec c) { cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y); };
  Vec start = at(kContinuousExtent, 0);
  cairo_line_to(cr, start.x, start.y);
  curve(at(1.08849323, 0), at(0.86840689, 0), at(0.66993427, 0.06549600));
  Vec middle = at(0.63149399, 0.07491100);
  cairo_line_to(cr, middle.x, middle.y);
  curve(at(0.37282392, 0.16905899), at(0.16906013, 0.37282401), at(0.07491176, 0.63149399));
  curve(at(0, 0.86840701), at(0, 1.08849299), at(0, kContinuousExtent));
}

void roundedRectPath(cairo_t* cr, const ui::Rect& rect, double radius, bool continuous) {
  double x0 = rect.x(), y0 = rect.y(), x1 = rect.maxX(), y1 = rect.maxY();
  if (radius <= 0) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x0, y1);
    cairo_close_path(cr);
    return;
  }
  if (continuous) {
    double r = std::min(radius, std::min(rect.width(), rect.height()) / 2 / kContinuousExtent);
    cairo_move_to(cr, x0 + kContinuousExtent * r, y0);
    continuousCorner(cr, {x1, y0}, {-1, 0}, {0, 1}, r);
    continuousCorner(cr, {x1, y1}, {0, -1}, {-1, 0}, r);
    continuousCorner(cr, {x0, y1}, {1, 0}, {0, -1}, r);
    continuousCorner(cr, {x0, y0}, {0, 1}, {1, 0}, r);
    cairo_close_path(cr);
    return;
  }
  cairo_move_to(cr, x0 + radius, y0);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, kPi / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void fullPath(cairo_t* cr, const ui::ShapeGeometry& shape, const ui::Rect& rect) {
  switch (shape.kind) {
    case ui::ShapeGeometry::Kind::rectangle:
      roundedRectPath(cr, rect, 0, false);
      return;
    case ui::ShapeGeometry::Kind::roundedRectangle: {
      // A radius of half the shorter side or more is a stadium (a circle for a square) in either style: the
      // clamped continuous curve would leave flat ends where the platform draws round ones.
      const double radius = shape.effectiveCornerRadius(rect);
      const bool stadium = radius >= std::min(rect.width(), rect.height()) / 2;
      roundedRectPath(cr, rect, radius, shape.cornerStyle == ui::RoundedCornerStyle::continuous && !stadium);
      return;
    }
    case ui::ShapeGeometry::Kind::capsule:
      // A stadium: the clamped continuous curve would no longer have round ends.
      roundedRectPath(cr, rect, shape.effectiveCornerRadius(rect), false);
      return;
    case ui::ShapeGeometry::Kind::circle: {
      double radius = std::min(rect.width(), rect.height()) / 2;
      ui::Point c = rect.center();
      cairo_new_sub_path(cr);
      cairo_arc(cr, c.x, c.y, radius, 0, 2 * kPi);
      cairo_close_path(cr);
      return;
    }
    case ui::ShapeGeometry::Kind::ellipse: {
      ui::Point c = rect.center();
      if (rect.width() <= 0 || rect.height() <= 0) return;
      cairo_save(cr);
      cairo_translate(cr, c.x, c.y);
      cairo_scale(cr, rect.width() / 2, rect.height() / 2);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
      cairo_close_path(cr);
      cairo_restore(cr);
      return;
    }
  }
}

// Trims a general outline: flatten it, measure it, and keep the polyline between the two lengths.
void trimmedFlatPath(cairo_t* cr, const ui::ShapeGeometry& shape, const ui::Rect& rect, double from,
                     double to) {
  cairo_save(cr);
  cairo_new_path(cr);
  fullPath(cr, shape, rect);
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  cairo_new_path(cr);
  cairo_restore(cr);
  std::vector<Vec> points;
  Vec start{0, 0};
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* data = &flat->data[i];
    if (data->header.type == CAIRO_PATH_MOVE_TO) {
      start = {data[1].point.x, data[1].point.y};
      points.push_back(start);
    } else if (data->header.type == CAIRO_PATH_LINE_TO) {
      points.push_back({data[1].point.x, data[1].point.y});
    } else if (data->header.type == CAIRO_PATH_CLOSE_PATH) {
      points.push_back(start);
    }
  }
  cairo_path_destroy(flat);
  if (points.size() < 2) return;
  std::vector<double> lengths{0};
  for (std::size_t i = 1; i < points.size(); ++i) {
    lengths.push_back(lengths.back() +
                      std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y));
  }
  double total = lengths.back();
  double begin = from * total;
  double end = to * total;
  auto pointAt = [&](double length) {
    auto it = std::lower_bound(lengths.begin(), lengths.end(), length);
    std::size_t i =
        std::clamp<std::size_t>(static_cast<std::size_t>(it - lengths.begin()), 1, points.size() - 1);
    double segment = lengths[i] - lengths[i - 1];
    double t = segment > 0 ? (length - lengths[i - 1]) / segment : 0;
    return Vec{points[i - 1].x + (points[i].x - points[i - 1].x) * t,
               points[i - 1].y + (points[i].y - points[i - 1].y) * t};
  };
  Vec first = pointAt(begin);
  cairo_move_to(cr, first.x, first.y);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (lengths[i] > begin && lengths[i] < end) cairo_line_to(cr, points[i].x, points[i].y);
  }
  Vec last = pointAt(end);
  cairo_line_to(cr, last.x, last.y);
}

}  // namespace

void appendShapePath(cairo_t* cr, const ui::ShapeGeometry& shape, const ui::Rect& rect, double from,
                     double to) {
  from = std::clamp(from, 0.0, 1.0);
  to = std::clamp(to, 0.0, 1.0);
  if (to <= from) return;
  if (from <= 0 && to >= 1) {
    fullPath(cr, shape, rect);
    return;
  }
  if (shape.kind == ui::ShapeGeometry::Kind::circle) {
    // Exact arc: angle 0 is three o'clock and angles grow clockwise on a y-down screen.
    double radius = std::min(rect.width(), rect.height()) / 2;
    ui::Point c = rect.center();
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, radius, from * 2 * kPi, to * 2 * kPi);
    return;
  }
  trimmedFlatPath(cr, shape, rect, from, to);
}

}  // namespace platform::drawing
