// Fixture: the streak library declares only the foundation, so the view framework's headers are out of reach.
#include "platform/ui/color.h"
