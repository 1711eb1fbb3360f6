#pragma once

// JSON for the whole project, with checks that keep the platform decoder's strictness: an integer is not a
// number with a fraction, a boolean is not 1, and a value that does not fit its type is an error.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

using Json = nlohmann::json;

// The signed 64-bit integer held by `value`, if it holds an integral JSON number that fits.
std::optional<std::int64_t> jsonInt64(const Json& value);
// The double held by `value`, if it is a JSON number of any form.
std::optional<double> jsonNumber(const Json& value);

// Parses text; none when it is not JSON.
std::optional<Json> parseJson(std::string_view text);

}  // namespace platform
