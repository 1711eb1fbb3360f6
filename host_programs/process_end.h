#pragma once

namespace host_programs {

// Ends a program whose command has run to its end: the answer written, standard output flushed, closed and
// checked (widget_bundle::runHost), every file it wrote closed and renamed into place. What is left is
// memory, mappings and the store's read-only connection, which the kernel takes back whole; the destructors
// of the static objects (the font registry's fontconfig configuration, the catalogue, Pango's font map) and
// the C library's freeing would only add to a cold render. Sanitized builds end as usual, so that
// LeakSanitizer still looks for leaks.
[[noreturn]] void endProcess(int status);

}  // namespace host_programs
