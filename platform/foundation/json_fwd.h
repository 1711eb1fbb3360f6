#pragma once

// The name `Json` and the project's JSON helpers, without the library's definitions: what a header needs to
// name JSON in a declaration. Code that builds, reads or prints JSON includes json.h.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.h"

namespace platform {

using Json = nlohmann::json;

// The signed 64-bit integer held by `value`, if it holds an integral JSON number that fits. A number written
// with a fraction or an exponent counts when its value is whole (12.0, 1e2), as the platform's decoder takes
// it; 1.5 does not.
std::optional<std::int64_t> jsonInt64(const Json& value);
// The double held by `value`, if it is a JSON number of any form.
std::optional<double> jsonNumber(const Json& value);

// Bounds on JSON read from outside the process.
struct JsonLimits {
  // Arrays and objects inside one another. Nothing the system reads nests more than a few levels; a bound
  // keeps hostile text from costing stack, time or output out of proportion to its size.
  std::size_t maxDepth = 64;
};

// Parses the whole of `text` as one JSON value. Strict: anything after the value but white space is refused,
// a NUL byte included (the library would take one for the end of the text), and so is nesting deeper than
// `limits.maxDepth`. The error is one line for people.
Result<Json, std::string> parseJson(std::string_view text, JsonLimits limits = {});

}  // namespace platform
