#include "platform/ui/text.h"

#include "platform/foundation/unicode.h"
#include "platform/ui/bundle.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Resolves the string and the face from the environment, then sizes itself as `layoutText` says.
class TextNode final : public ViewNode {
 public:
  TextNode(std::string content, std::optional<std::int64_t> number, bool verbatim)
      : content_(std::move(content)), number_(number), verbatim_(verbatim) {}

  Size sizeThatFits(const ProposedSize& proposal, const LayoutContext& context) const override {
    const EnvironmentValues& env = context.environment;
    return layoutText(env.measurer(), request(env), proposal).bounds;
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    const EnvironmentValues& env = context.environment;
    TextRequest textRequest = request(env);
    TextLayoutResult laidOut = layoutText(env.measurer(), textRequest, proposal);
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
    LayoutNode node = containerNode("text", bounds, {});
    node.content = std::move(content);
    return node;
  }

 private:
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
