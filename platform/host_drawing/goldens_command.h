#pragma once

#include <string>
#include <vector>

#include "platform/host/widget_host.h"
#include "platform/widgets/widget.h"

namespace platform::host_drawing {

// `widget-host goldens record|verify --cases FILE --goldens DIR`: snapshot tests of a matrix of
// presentations, drawn in this process by the path `render` and the render service take (drawing.h).
struct GoldensOptions {
  std::string mode;  // "record" or "verify"
  std::string casesFile;
  std::string goldens;
  std::string only;      // shell wildcards over case names
  std::string failures;  // where a failure's actual and diff pictures go; default <goldens>-failures
  std::string junit;
  std::string report;
  std::string resources;
  bool recordMissing = false;
  unsigned workers = 0;  // 0: one per CPU the process may use
};

void addGoldensCommand();

// 0 every case matches (or was recorded), 1 a mismatch or a missing golden; refused with 2 for bad input, 1
// for a failed write.
host::CommandOutcome runGoldens(const std::vector<widgets::WidgetConfiguration>& widgets,
                                const GoldensOptions& options);

}  // namespace platform::host_drawing
