#pragma once

// The drawing commands, in the order `--help` lists them: widget-host-draw answers them and widget-host-serve
// adds its own after them.

#include "platform/drawing/default_text_measurer.h"
#include "platform/drawing/font_presence.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/activity_push_commands.h"
#include "platform/host_drawing/goldens_command.h"
#include "platform/host_drawing/render_commands.h"
#include "widget_bundle/week_command.h"

namespace widget_host {

// Installs Pango's text measurer and adds render, layout, week, preview, activity-push and goldens to the
// host's command line before it is read.
inline void addDrawingCommands() {
  platform::ui::installPangoTextMeasurer();
  platform::ui::installFontFilesCheck();
  platform::host::addRenderCommands();
  widget_host::addWeekCommand();
  platform::host::addPreviewCommand();
  platform::host::addActivityPushCommand();
  platform::host::addGoldensCommand();
}

}  // namespace widget_host
