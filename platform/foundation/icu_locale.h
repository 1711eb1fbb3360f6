#pragma once

// Inside platform/foundation only: the ICU locale behind Calendar, DateFormatter and the locale check.

#include <unicode/locid.h>

#include <string>

namespace platform {

// ICU's canonical form of a locale id ("en-US" → "en_US", "iw_IL" → "he_IL"). "en_US_POSIX", the platform's
// fixed locale (ISO 8601 text, the C locale), is canonical already, and ICU knows that of the common locales
// but not of it: it would build its whole table of locale aliases to find nothing to replace, half of the
// instructions of a cold timeline request.
icu::Locale canonicalLocale(const std::string& id);

}  // namespace platform
