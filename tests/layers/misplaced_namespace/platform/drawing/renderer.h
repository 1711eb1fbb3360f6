/*
 * Fixture: a header under platform/drawing that declares its function in platform::ui instead.
 */
#pragma once

namespace CLI {
class App;
}

namespace platform::ui {
void renderPng(CLI::App& command);
}  // namespace platform::ui
