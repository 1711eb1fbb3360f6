#pragma once

// The name `Json` and the project's JSON helpers, without the library's definitions: what a header needs to
// name JSON in a declaration. Code that builds, reads or prints JSON includes json.h.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace platform {

using Json = nlohmann::json;

// The signed 64-bit integer held by `value`, if it holds an integral JSON number that fits.
std::optional<std::int64_t> jsonInt64(const Json& value);
// The double held by `value`, if it is a JSON number of any form.
std::optional<double> jsonNumber(const Json& value);

// Parses text; none when it is not JSON.
std::optional<Json> parseJson(std::string_view text);

}  // namespace platform
