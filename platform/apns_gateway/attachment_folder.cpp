/*
 * Holds a folder of attachments open by descriptor, records what each delivered file was, and
 * later gives the file back only if it is unchanged. open checks the folder once and keeps its
 * descriptor; keep turns the service's JSON into a record with the file's name, size and SHA-256;
 * read takes such a record and hashes the file again. Both reach files by bare name relative to
 * the held descriptor.
 */
#include "platform/apns_gateway/attachment_folder.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/foundation/file_read.h"
#include "platform/foundation/owned_paths.h"
#include "platform/foundation/url.h"
#include "platform/host_serve/digest.h"

namespace platform::apns_gateway {
namespace {

struct MediaType {
  std::string_view type;  // the service's name
  std::string_view contentType;
};

// The attachment types the notification service accepts, as media types.
constexpr std::array<MediaType, 11> kMediaTypes = {{
    {"public.jpeg", "image/jpeg"},
    {"com.compuserve.gif", "image/gif"},
    {"public.png", "image/png"},
    {"public.aiff-audio", "audio/aiff"},
    {"com.microsoft.waveform-audio", "audio/wav"},
    {"public.mp3", "audio/mpeg"},
    {"public.mpeg-4-audio", "audio/mp4"},
    {"public.mpeg", "video/mpeg"},
    {"public.mpeg-2-video", "video/mpeg"},
    {"public.mpeg-4", "video/mp4"},
    {"public.avi", "video/x-msvideo"},
}};

// An unlisted or empty type falls back to application/octet-stream instead of failing, so keep
// still records the attachment.
std::string_view contentTypeOf(std::string_view type) {
  for (const MediaType& known : kMediaTypes) {
    if (known.type == type) return known.contentType;
  }
  return "application/octet-stream";
}

// A missing key and a value that is not a string both give an empty string. The argument must
// already be known to be an object, which keep checks first.
std::string textOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Result<AttachmentFolder, std::string> AttachmentFolder::open(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return Failure{"cannot resolve \"" + path.string() + "\": " + error.message()};
  if (auto created = createPrivateFolders(absolute); !created) return Failure{created.error()};
  UniqueFd fd(::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd)
    return Failure{"cannot open the attachments folder \"" + absolute.string() +
                   "\": " + std::strerror(errno)};
  // The check runs on the open descriptor, so the folder judged is the one later files are opened
  // through, whatever the path comes to name.
  if (auto checked = checkPrivate(fd.get(), absolute); !checked)
    return Failure{"refusing the attachments folder: " + checked.error()};
  return AttachmentFolder(std::move(fd), absolute);
}

Result<KeptAttachment, std::string> AttachmentFolder::keep(const Json& delivered) const {
  if (!delivered.is_object()) return Failure{std::string("not an attachment")};
  const auto url = URL::fromString(textOf(delivered, "url"));
  if (!url || !url->isFileURL()) return Failure{"not a file URL: " + textOf(delivered, "url")};
  // Only a file directly in the folder: its name is all that is kept, and all that is ever opened.
  const std::filesystem::path file = std::filesystem::path(url->path()).lexically_normal();
  const std::string name = file.filename().string();
  // Normalizing has already folded the dot segments: with the folder /att, /att/x/../a.png passes
  // as a.png, while /att/x/a.png has the parent /att/x and is refused.
  if (file.parent_path() != path_ || name.empty() || name == "." || name == "..")
    return Failure{"not a file of the attachments folder: " + url->path()};
  KeptAttachment kept{textOf(delivered, "identifier"), textOf(delivered, "type"), "", name, 0, ""};
  kept.contentType = std::string(contentTypeOf(kept.type));
  auto opened = RegularFile::openOwnIn(fd_.get(), name, file);
  if (!opened) return Failure{opened.error().description};
  auto bytes = readWhole(*opened, file, kMaxWholeFileBytes);
  if (!bytes) return Failure{bytes.error().description};
  // Size and hash come from the same read, so they describe one state of the file.
  kept.bytes = bytes->size();
  kept.sha256 = host_serve::hexOf(host_serve::sha256(stringView(*bytes)));
  return kept;
}

Result<Data, std::string> AttachmentFolder::read(const KeptAttachment& kept) const {
  const std::filesystem::path file = path_ / kept.name;
  auto opened = RegularFile::openOwnIn(fd_.get(), kept.name, file);
  if (!opened) return Failure{opened.error().description};
  auto bytes = readWhole(*opened, file, kMaxWholeFileBytes);
  if (!bytes) return Failure{bytes.error().description};
  // The hash is taken of the very bytes returned: a file rewritten at the same length is refused,
  // one replaced by identical content passes.
  if (host_serve::hexOf(host_serve::sha256(stringView(*bytes))) != kept.sha256)
    return Failure{file.string() + " is no longer the file that was delivered"};
  return std::move(bytes).value();
}

}  // namespace platform::apns_gateway
