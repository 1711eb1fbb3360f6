#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/layout_node.h"
#include "platform/ui/proposed_size.h"
#include "platform/ui/text_measurer.h"

namespace platform::ui {

// What a text asks of layout.
struct TextRequest {
  std::string text;
  std::string face;  // the face drawn
  double size = 17;
  std::optional<int> lineLimit;
  double minimumScaleFactor = 1;
  std::string localeId = "en_US_POSIX";  // whose line-breaking conventions apply
};

// The lines a text shows for one proposal and the size they take.
struct TextLayoutResult {
  std::vector<TextLine> lines;
  double size = 0;  // points after scaling down
  double lineHeight = 0;
  Size bounds;
  bool truncated = false;
};

// Lays out a text for a proposal, applying the platform's pressure order: wrap where the Unicode
// line-breaking rules allow (between words, between ideographs, between Thai words by dictionary); if the
// lines still exceed the line limit or the proposed height (or a piece between two break opportunities is
// wider than the width), shrink towards the minimum scale factor; then truncate the last visible line with
// "…".
TextLayoutResult layoutText(TextMeasurer& measurer, const TextRequest& request, const ProposedSize& proposal);

}  // namespace platform::ui
