#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/result.h"

namespace platform::ui {

// Whether what a drawing needs is on the machine: the bundle, the faces it names and the fallback chain's
// files. A picture drawn without them is a wrong picture (another face, no icons) with nothing to say so, so
// drawing stops instead (status 70, one line naming what is missing). The view framework loads no font
// library: the drawing library installs the check (installFontFilesCheck, platform/drawing/font_presence.h)
// as it installs the text measurer.
// The check fails with what is missing.
using FontPresenceCheck = Result<void, std::string> (*)(const std::filesystem::path& bundleRoot);
void installFontPresenceCheck(FontPresenceCheck check);

// `--allow-missing-fonts`: draw anyway, saying once on stderr what is missing.
void allowMissingFonts(bool allowed);

// Fails with what is missing for the main bundle ("the bundle /x/resources is missing"), checked once per
// bundle folder; passes when nothing is, when no check is installed, or when missing fonts are allowed.
Result<void, std::string> checkFontsForDrawing();

}  // namespace platform::ui
