#pragma once

namespace render_service {

// Adds `serve` to the host's command line: the render service of render_service.h on an HTTP server, until
// SIGTERM or SIGINT.
void addServeCommand();

}  // namespace render_service
