#pragma once

// The folder where the notification service keeps the attachments of the alerts it delivers, as the gateway
// reads them back for the inspection API. The gateway names the folder to the service; it reads back only a
// file of that folder, by its name there (never a path from the service's output or a request), through the
// folder held open and never through a symbolic link.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/json.h"
#include "platform/foundation/result.h"
#include "platform/foundation/unique_fd.h"

namespace platform::apns_gateway {

// An attachment of a delivered notification, described when it was delivered.
struct KeptAttachment {
  std::string identifier;
  std::string type;         // as the service names it: "public.png"
  std::string contentType;  // the same as a media type: "image/png"
  std::string name;         // the file's name in the folder
  std::uint64_t bytes = 0;
  std::string sha256;  // of the file, in lower-case hex
};

class AttachmentFolder {
 public:
  // Opens the folder `path`, creating it (and the folders above it) 0700 when missing; refused, with why,
  // when it is not the user's own.
  static Result<AttachmentFolder, std::string> open(const std::filesystem::path& path);

  // The attachment `delivered` ({"identifier", "url", "type"}, as the service prints it) describes, when its
  // URL names a file of this folder; else why not.
  Result<KeptAttachment, std::string> keep(const Json& delivered) const;
  // The bytes of a kept attachment, refused when the file is gone or no longer the one that was kept.
  Result<Data, std::string> read(const KeptAttachment& kept) const;

  // Absolute.
  const std::filesystem::path& path() const { return path_; }

 private:
  AttachmentFolder(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace platform::apns_gateway
