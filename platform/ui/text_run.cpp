/*
 * Joins the font runs of successive pieces of text, merging neighbours that share face and file,
 * and adds up their glyph and cluster counts.
 */
#include "platform/ui/text_run.h"

namespace platform::ui {

void TextFonts::append(const TextFonts& next, std::string_view separator) {
  std::string pending(separator);
  if (!runs.empty()) {
    runs.back().text += pending;
    pending.clear();
  }
  for (const auto& run : next.runs) {
    if (!runs.empty() && runs.back().face == run.face && runs.back().file == run.file) {
      runs.back().text += pending + run.text;
    } else {
      runs.push_back(run);
      // With no earlier run to hold it, the separator leads the first one.
      runs.back().text.insert(0, pending);
    }
    pending.clear();
  }
  missingGlyphs += next.missingGlyphs;
  brokenClusters += next.brokenClusters;
}

}  // namespace platform::ui
