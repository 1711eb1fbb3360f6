#pragma once

namespace render_service {

// Adds `sign`: prints a signed GET URL of the render service (url_signing.h) for scripts and tests.
void addSignCommand();

}  // namespace render_service
