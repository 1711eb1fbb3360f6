#pragma once

// JSON for the whole project, with checks that keep the platform decoder's strictness: an integer is not a
// number with a fraction, a boolean is not 1, and a value that does not fit its type is an error. Headers
// that only name `Json` include json_fwd.h instead.
#include <nlohmann/json.hpp>

#include "platform/foundation/json_fwd.h"

namespace platform {

// Streams the whole of `text` through `handler` (the library's SAX interface: null(), boolean(),
// number_integer(), ..., start_object(), key(), end_array(), parse_error()) with parseJson's strictness about
// the text: nothing but white space after the value, no NUL byte. The handler bounds the depth it accepts.
// False when the text is not JSON or the handler stopped. For long texts whose records are kept, not the
// tree.
template <class Handler>
bool parseJsonEvents(std::string_view text, Handler& handler) {
  // The library reads a NUL byte as the end of the text; no valid JSON text holds one.
  if (text.find('\0') != std::string_view::npos) return false;
  return Json::sax_parse(text.begin(), text.end(), &handler, nlohmann::json::input_format_t::json,
                         /*strict=*/true);
}

}  // namespace platform
