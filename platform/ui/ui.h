#pragma once

// Everything a view tree or a host needs from the view framework.
#include "platform/drawing/renderer.h"
#include "platform/ui/animation.h"
#include "platform/ui/bundle.h"
#include "platform/ui/color.h"
#include "platform/ui/environment.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "platform/ui/transition.h"
#include "platform/ui/view.h"
