#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "platform/foundation/file_read.h"
#include "platform/foundation/result.h"
#include "platform/foundation/unique_fd.h"

namespace platform {

// Writes outputs as an editor saves: the bytes go to a new file in the target's folder (created with O_EXCL,
// not following links, under a random name), which is then renamed over the target's name. A symbolic link
// at the name is replaced, never followed, so a link another user planted cannot point the write at someone
// else's file; a target that exists and is not a regular file or a link (a folder, a FIFO, a device) is
// refused, so nothing blocks on it. Fails with why the file could not be written.
Result<void, std::string> writeFileReplacing(const std::filesystem::path& path,
                                             std::span<const std::byte> bytes);

// A folder that receives several outputs (a gallery, a run of frames), held open so that every file lands in
// the folder that was checked, whatever is renamed meanwhile.
class OutputFolder {
 public:
  // Opens `folder`, creating it (and the folders above it) when missing. Refused when the folder, or a
  // symbolic link at its name, belongs to another user: their folder is theirs to rearrange under us.
  static Result<OutputFolder, std::string> open(const std::filesystem::path& folder);

  // Writes the file `name` (one name, no folders) of the folder as `writeFileReplacing` does.
  Result<void, std::string> write(const std::string& name, std::span<const std::byte> bytes) const;
  // Reads the file `name` of the folder whole, as `RegularFile::openOwnIn` opens it: a link or another
  // user's file there is refused and named.
  Result<Data, FileReadError> read(const std::string& name, std::uint64_t maxBytes) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  OutputFolder(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace platform
