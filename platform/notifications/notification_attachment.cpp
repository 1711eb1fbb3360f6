#include "platform/notifications/notification_attachment.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <span>

#include "platform/codecs/image_header.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/unicode.h"
#include "platform/foundation/uuid.h"

namespace platform::notifications {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kImageLimit = 10 * kMegabyte;
constexpr std::uint64_t kAudioLimit = 5 * kMegabyte;
constexpr std::uint64_t kMovieLimit = 50 * kMegabyte;

using Head = std::array<unsigned char, 16>;  // the first bytes of the file, zero-padded

bool startsWith(const Head& head, std::initializer_list<int> bytes, size_t at = 0) {
  size_t i = at;
  for (int b : bytes) {
    if (head[i++] != static_cast<unsigned char>(b)) return false;
  }
  return true;
}
bool textAt(const Head& head, size_t at, const char* text) {
  return std::memcmp(head.data() + at, text, std::strlen(text)) == 0;
}

bool isAiff(const Head& h) { return textAt(h, 0, "FORM") && (textAt(h, 8, "AIFF") || textAt(h, 8, "AIFC")); }
bool isWave(const Head& h) { return textAt(h, 0, "RIFF") && textAt(h, 8, "WAVE"); }
bool isAvi(const Head& h) { return textAt(h, 0, "RIFF") && textAt(h, 8, "AVI "); }
bool isIsoMedia(const Head& h) { return textAt(h, 4, "ftyp"); }
bool isMp3(const Head& h) {
  if (textAt(h, 0, "ID3")) return true;
  // A bare MPEG audio frame: 11 sync bits, a version other than the reserved one, layer III.
  return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && ((h[1] >> 3) & 0x3) != 0x1 && ((h[1] >> 1) & 0x3) == 0x1;
}
bool isMpegStream(const Head& h) {
  // A program stream pack header or a video sequence header.
  return startsWith(h, {0x00, 0x00, 0x01}) && (h[3] == 0xBA || h[3] == 0xB3);
}

// Images are checked by their header, read with the image libraries; the other kinds by their leading bytes.
struct AttachmentType {
  std::initializer_list<const char*> extensions;
  const char* uti;
  std::uint64_t maxBytes;
  bool (*matches)(const Head&);
  std::optional<codecs::ImageFormat> image = std::nullopt;
};

const std::array<AttachmentType, 11>& attachmentTypes() {
  using codecs::ImageFormat;
  static const std::array<AttachmentType, 11> types{{
      {{"jpg", "jpeg", "jpe"}, "public.jpeg", kImageLimit, nullptr, ImageFormat::jpeg},
      {{"gif"}, "com.compuserve.gif", kImageLimit, nullptr, ImageFormat::gif},
      {{"png"}, "public.png", kImageLimit, nullptr, ImageFormat::png},
      {{"aif", "aiff", "aifc"}, "public.aiff-audio", kAudioLimit, isAiff},
      {{"wav", "wave"}, "com.microsoft.waveform-audio", kAudioLimit, isWave},
      {{"mp3"}, "public.mp3", kAudioLimit, isMp3},
      {{"m4a"}, "public.mpeg-4-audio", kAudioLimit, isIsoMedia},
      {{"mpg", "mpeg"}, "public.mpeg", kMovieLimit, isMpegStream},
      {{"m2v"}, "public.mpeg-2-video", kMovieLimit, isMpegStream},
      {{"mp4", "m4v"}, "public.mpeg-4", kMovieLimit, isIsoMedia},
      {{"avi"}, "public.avi", kMovieLimit, isAvi},
  }};
  return types;
}

const AttachmentType* typeForExtension(std::string_view name) {
  const std::string extension = asciiLowercase(name);
  for (const auto& type : attachmentTypes()) {
    for (const char* candidate : type.extensions) {
      if (extension == candidate) return &type;
    }
  }
  return nullptr;
}

// Whether the file's content is of `type`: an image whose header its library can read (a PNG signature alone
// is not a PNG), or a file that opens with the kind's signature.
bool matchesType(const AttachmentType& type, RegularFile& file) {
  if (type.image) {
    const codecs::ByteReader read = [&file](std::span<std::byte> buffer) -> std::optional<std::size_t> {
      auto filled = file.read(buffer);
      return filled ? std::optional<std::size_t>(*filled) : std::nullopt;
    };
    const auto header = codecs::readImageHeader(read);
    return header && header->format == *type.image;
  }
  Head head{};
  // A read error leaves the head zeroed, which matches no type.
  (void)file.read(std::as_writable_bytes(std::span(head)));
  return type.matches(head);
}

Failure<NotificationError> error(NotificationErrorCode code, std::string description) {
  return Failure{NotificationError{code, std::move(description)}};
}

}  // namespace

std::optional<std::uint64_t> NotificationAttachment::maximumFileSize(const std::string& extension) {
  const AttachmentType* type = typeForExtension(extension);
  if (!type) return std::nullopt;
  return type->maxBytes;
}

std::uint64_t NotificationAttachment::largestAcceptedFileSize() { return kMovieLimit; }

Result<NotificationAttachment, NotificationError> NotificationAttachment::attachmentWithIdentifier(
    const std::string& identifier, const URL& url) {
  using Code = NotificationErrorCode;
  if (!url.isFileURL()) return error(Code::attachmentInvalidURL, "Invalid attachment file URL");
  // Opened without blocking: a FIFO planted under the name must not hang the extension; only regular files
  // pass.
  auto file = RegularFile::open(url.path());
  if (!file) return error(Code::attachmentInvalidURL, "Invalid attachment file URL");
  std::string extension = std::filesystem::path(url.path()).extension().string();
  if (!extension.empty()) extension.erase(0, 1);  // the dot
  const AttachmentType* type = typeForExtension(extension);
  if (!type) return error(Code::attachmentUnrecognizedType, "Unrecognized attachment file type");
  const std::uint64_t size = file->size();
  if (size == 0 || size > type->maxBytes)
    return error(Code::attachmentInvalidFileSize, "Invalid attachment file size");
  if (!matchesType(*type, *file))
    return error(Code::attachmentCorrupt, "Attachment file is corrupt or of another type");
  return NotificationAttachment(identifier.empty() ? randomUUIDString() : identifier, url, type->uti);
}

NotificationAttachment NotificationAttachment::movedTo(const URL& url) const {
  return NotificationAttachment(identifier_, url, type_);
}

}  // namespace platform::notifications
