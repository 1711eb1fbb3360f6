#pragma once

// The drawing commands, in the order `--help` lists them: widget-host-draw answers them and widget-host-serve
// adds its own after them.

#include "platform/drawing/default_text_measurer.h"
#include "platform/drawing/font_presence.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/activity_push_commands.h"
#include "platform/host_drawing/goldens_command.h"
#include "platform/host_drawing/preview_command.h"
#include "platform/host_drawing/render_commands.h"
#include "widget_bundle/week_command.h"

namespace host_programs {

// Installs Pango's text measurer and adds render, layout, week, preview, activity-push and goldens to the
// host's command line before it is read.
inline void addDrawingCommands() {
  platform::drawing::installPangoTextMeasurer();
  platform::drawing::installFontFilesCheck();
  platform::host_drawing::addRenderCommands();
  widget_bundle::addWeekCommand();
  platform::host_drawing::addPreviewCommand();
  platform::host_drawing::addActivityPushCommand();
  platform::host_drawing::addGoldensCommand();
}

}  // namespace host_programs
