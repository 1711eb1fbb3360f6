#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace platform::codecs {

// The encoded formats the decoders understand.
enum class ImageFormat { png, jpeg, webp, gif };

// Recognises a format by its leading signature bytes, so a file's name or a server's MIME type cannot mislead
// us.
std::optional<ImageFormat> sniffImageFormat(std::span<const std::byte> bytes);

}  // namespace platform::codecs
