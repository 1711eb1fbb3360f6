#include "platform/ui/text.h"

#include "platform/ui/bundle.h"
#include "platform/ui/measure_cache.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Resolves the string and the face from the environment, then sizes itself as `layoutText` says.
class TextNode final : public ViewNode {
 public:
  TextNode(std::string content, std::optional<std::int64_t> number, bool verbatim)
      : content_(std::move(content)), number_(number), verbatim_(verbatim) {}

  // Keeps the lines with the size, so that placing at a proposal already measured does not lay out again.
  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    const EnvironmentValues& env = context.environment;
    TextLayoutResult laidOut = layoutText(env.measurer(), request(env), proposal);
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
    }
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

 private:
  // What `measure` kept for `proposal`, or a fresh layout when the text was never asked it.
  TextLayoutResult laidOutFor(const TextRequest& textRequest, const ProposedSize& proposal,
                              const LayoutContext& context) const {
    if (const auto* kept = keptDetail<TextLayoutResult>(*this, proposal, context)) return *kept;
    return layoutText(context.environment.measurer(), textRequest, proposal);
  }

  TextRequest request(const EnvironmentValues& env) const {
    TextRequest result;
    if (verbatim_) {
      result.text = content_;
    } else {
      result.text =
          formatLocalized(env.resources().localizedString(content_, env.effectiveLocale()), number_);
    }
    Font font = env.font.value_or(Font::body());
    result.face = env.measurer().resolveFace(font.faceName);
    result.size = font.size;
    result.lineLimit = env.lineLimit;
    result.minimumScaleFactor = env.minimumScaleFactor;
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
