#pragma once

// JSON for the whole project, with checks that keep the platform decoder's strictness: an integer is not a
// number with a fraction, a boolean is not 1, and a value that does not fit its type is an error. Headers
// that only name `Json` include json_fwd.h instead.
#include <nlohmann/json.hpp>

#include "platform/foundation/json_fwd.h"
