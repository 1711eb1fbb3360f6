#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/foundation/unicode.h"
#include "platform/ui/bundle.h"
#include "platform/ui/measure_cache.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Real faces keep a line within a few sizes and one character within a few ems (the widest, U+FDFD, is
// under 5); Pango over an empty font set measured 1,220,000 points for a 12-point line.
constexpr double kMostLineHeightPerSize = 10;
constexpr double kMostAdvancePerCharacter = 20;

// A measure that no face gives is a fault of ours, never of the content: it stops the presentation.
TextLayoutResult checked(TextLayoutResult result, const TextRequest& request) {
  auto absurd = [&](double value, double most) { return !std::isfinite(value) || value < 0 || value > most; };
  double size = std::isfinite(result.size) && result.size > 0 ? result.size : request.size;
  bool wrong = absurd(result.lineHeight, kMostLineHeightPerSize * size);
  for (const auto& line : result.lines) {
    auto characters = static_cast<double>(std::max<std::size_t>(1, codePointCount(line.text)));
    wrong = wrong || absurd(line.width, kMostAdvancePerCharacter * size * characters);
  }
  if (!wrong) return result;
  std::size_t cut = std::min<std::size_t>(request.text.size(), 40);
  while (cut > 0 && cut < request.text.size() &&
         (static_cast<unsigned char>(request.text[cut]) & 0xC0) == 0x80)
    --cut;
  std::ostringstream message;
  message << "text measure out of bounds for \"" << request.text.substr(0, cut) << "\" in " << request.face
          << " at " << request.size << " pt: " << result.bounds.width << " x " << result.bounds.height
          << " pt, lines " << result.lineHeight << " pt apart";
  throw TextMeasureError(message.str());
}

// Resolves the string and the face from the environment, then sizes itself as `layoutText` says.
class TextNode final : public ViewNode {
 public:
  TextNode(std::string content, std::optional<std::int64_t> number, bool verbatim)
      : content_(std::move(content)), number_(number), verbatim_(verbatim) {}

  // Keeps the lines with the size, so that placing at a proposal already measured does not lay out again.
  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    const EnvironmentValues& env = context.environment;
    TextRequest textRequest = request(env);
    TextLayoutResult laidOut = checked(layoutText(env.measurer(), textRequest, proposal), textRequest);
    Size bounds = laidOut.bounds;
    keepDetail(*this, proposal, context, std::move(laidOut));
    return bounds;
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    const EnvironmentValues& env = context.environment;
    TextRequest textRequest = request(env);
    TextLayoutResult laidOut = laidOutFor(textRequest, proposal, context);
    TextContent content;
    for (std::size_t i = 0; i < laidOut.lines.size(); ++i) {
      if (i > 0) content.shown += "\n";
      content.shown += laidOut.lines[i].text;
      content.fonts.append(env.measurer().lineFonts(laidOut.lines[i].text, textRequest.face, laidOut.size),
                           i > 0 ? "\n" : "");
    }
    content.source = textRequest.text;
    content.rightToLeft = startsRightToLeft(textRequest.text);
    content.lines = std::move(laidOut.lines);
    content.faceAsked = env.font ? env.font->faceName : "";
    content.faceDrawn = textRequest.face;
    content.size = laidOut.size;
    content.nominalSize = textRequest.size;
    content.lineHeight = laidOut.lineHeight;
    content.color = env.foregroundColor.value_or(Color::black());
    LayoutNode node = containerNode(LayoutNodeKind::text, bounds, {});
    node.content = std::move(content);
    return node;
  }

  // Above and below, the font's own room beyond its size: the line height less the point size (never
  // below 0), so two texts sit closer than two other views and the gap grows with the font. Beside a text
  // the default. The platform says only that text spacing follows the font (platform/ui/README.md).
  SpacingPreference spacing(Axis axis, const LayoutContext& context) const override {
    if (axis == Axis::horizontal) return kDefaultSpacing;
    const EnvironmentValues& env = context.environment;
    const Font font = env.font.value_or(Font::body());
    const std::string face = env.measurer().resolveFace(font.faceName);
    return std::max(0.0, env.measurer().lineHeight(face, font.size) - font.size);
  }

 private:
  // What `measure` kept for `proposal`, or a fresh layout when the text was never asked it.
  TextLayoutResult laidOutFor(const TextRequest& textRequest, const ProposedSize& proposal,
                              const LayoutContext& context) const {
    if (const auto* kept = keptDetail<TextLayoutResult>(*this, proposal, context)) return *kept;
    return checked(layoutText(context.environment.measurer(), textRequest, proposal), textRequest);
  }

  TextRequest request(const EnvironmentValues& env) const {
    TextRequest result;
    if (verbatim_) {
      result.text = content_;
    } else {
      const std::optional<long long> number = number_;
      result.text = env.resources().localizedString(content_, env.effectiveLocalization(), number,
                                                    env.effectiveLocale());
    }
    Font font = env.font.value_or(Font::body());
    result.face = env.measurer().resolveFace(font.faceName);
    result.size = font.size;
    result.lineLimit = env.lineLimit;
    result.minimumScaleFactor = env.minimumScaleFactor;
    result.localeId = env.effectiveLocale();
    return result;
  }

  std::string content_;
  std::optional<std::int64_t> number_;
  bool verbatim_;
};

}  // namespace

Text::Text(std::string key) : content_(std::move(key)) {}
Text::Text(std::string key, std::int64_t number) : content_(std::move(key)), number_(number) {}

Text Text::verbatim(std::string content) {
  Text text(std::move(content));
  text.verbatim_ = true;
  return text;
}

Text::operator View() const { return View(std::make_shared<TextNode>(content_, number_, verbatim_)); }

}  // namespace platform::ui
