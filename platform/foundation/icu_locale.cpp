/*
 * Turns locale ids into ICU locales, canonicalizing all but one.
 */
#include "platform/foundation/icu_locale.h"

namespace platform {

icu::Locale canonicalLocale(const std::string& id) {
  // Exact spelling only: "en-US-POSIX" still goes through createCanonical.
  if (id == "en_US_POSIX") return icu::Locale(id.c_str());
  return icu::Locale::createCanonical(id.c_str());
}

}  // namespace platform
