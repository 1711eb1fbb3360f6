#include "platform/foundation/uuid.h"

#include <uuid/uuid.h>

namespace platform {

std::string randomUUIDString() {
  // libuuid draws the 16 bytes from getrandom(2) and sets the version and variant bits.
  uuid_t id;
  uuid_generate_random(id);
  char text[UUID_STR_LEN];
  uuid_unparse_upper(id, text);
  return text;
}

}  // namespace platform
