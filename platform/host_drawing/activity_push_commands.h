#pragma once

namespace platform::host_drawing {

// Adds `activity-push validate FILE|-` (one payload checked as the phone would: the verdict as JSON, exit 0
// accepted, 1 dropped, 2 not a payload) and `activity-push replay FILE... --at T` (the sequence applied as
// the phone would, the state at each instant as JSON; `--out FILE` draws the one instant) to the host's
// command line.
void addActivityPushCommand();

}  // namespace platform::host_drawing
