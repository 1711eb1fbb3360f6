// Fixture: a file of the view framework sees only its own library and what that declares, so the drawing
// library built on top of it (Cairo, Pango) is out of reach.
#include "platform/drawing/renderer.h"
