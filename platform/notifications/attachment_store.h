#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/result.h"
#include "platform/foundation/unique_fd.h"

namespace platform::notifications {

// An attachment written into the store and held open, under no name yet (or under a hidden name no one can
// guess where the file system cannot make unnamed files).
struct StagedAttachment {
  int fd = -1;
  std::string hiddenName;  // empty for an unnamed file
  std::string name;        // the name it takes on commit
};

// The folder where delivered attachments take their names, held open so that every file lands in the folder
// that was checked. Another user who could write the folder could swap their own file in for ours between
// staging and naming, or take the name first; so the folder must be the user's alone, and a committed name is
// checked, through the open file, to be the very file that was written.
class AttachmentStore {
 public:
  // Opens the folder `path`, creating it (and missing folders above it) 0700 when missing. Refused, with the
  // reason, when another user owns it or anyone else can write it.
  static Result<AttachmentStore, std::string> open(const std::filesystem::path& path);

  // Moves the regular file `source` into the store as a 0600 file under no name another user could know,
  // then removes `source`: linked under a hidden name when it lies on the store's file system (and is the
  // user's, with no other name), else copied into a new file.
  Result<StagedAttachment, std::string> stage(const std::filesystem::path& source,
                                              const std::string& name) const;
  // Gives the staged file its name; never replaces an existing file. Fails with why; the file is closed (and
  // a hidden one removed) either way.
  Result<void, std::string> commit(StagedAttachment& file) const;
  // Drops a staged file without naming it.
  void discard(StagedAttachment& file) const;

  // The store's staging folder, where downloads can wait on the store's own file system so that staging
  // them is a link, never a copy. Created 0700 inside the store when missing; refused, with the reason, when
  // it is not a folder of its own, another user owns it or anyone else can write it.
  Result<std::filesystem::path, std::string> stagingFolder() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  AttachmentStore(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace platform::notifications
