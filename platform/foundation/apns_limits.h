#pragma once

#include <cstddef>

namespace platform {

// APNs's payload limits: 5120 bytes for a VoIP push, 4096 for every other push type (alerts, background
// pushes and Live Activity updates included). The push service, the widgets' payload checks and the local
// APNs endpoint all refuse by these.
inline constexpr std::size_t kApnsMaxPayloadBytes = 4096;
inline constexpr std::size_t kApnsMaxVoipPayloadBytes = 5120;

}  // namespace platform
