#pragma once

namespace platform::host {

// Adds `serve` to the host's command line: the render service of render_service.h on an HTTP server, until
// SIGTERM or SIGINT.
void addServeCommand();

}  // namespace platform::host
