#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/result.h"

namespace platform {

// A cap for files of a kind that sets none of its own: far above any file this code base reads whole, far
// below what would hurt an extension's memory budget.
inline constexpr std::uint64_t kMaxWholeFileBytes = 64ull << 20;

// Why a file could not be read.
struct FileReadError {
  enum class Kind { notFound, cannotOpen, notRegularFile, tooLarge, readFailed };
  Kind kind = Kind::cannotOpen;
  std::string description;  // one line for people, naming the file
};

// A regular file open for reading, closed when the value goes. Opened without blocking and checked with
// fstat before anything is read, so a FIFO or device planted under the name can neither hang the caller nor
// pass for a file.
class RegularFile {
 public:
  static Result<RegularFile, FileReadError> open(const std::filesystem::path& path);
  // The file `name` of the open folder `folder` (shown as `path`), as outputs are written there: never
  // through a symbolic link, and only a file of the user's own (or root's), so a file planted by a pull
  // request or another user is refused and named instead of read.
  static Result<RegularFile, FileReadError> openOwnIn(int folder, const std::string& name,
                                                      const std::filesystem::path& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The size fstat gave when the file was opened.
  std::uint64_t size() const { return size_; }
  // Fills `buffer` from the current position as far as the file goes; the number of bytes read, or none on a
  // read error.
  Result<std::size_t, FileReadError> read(std::span<std::byte> buffer);

 private:
  RegularFile(int fd, std::uint64_t size, std::filesystem::path path)
      : fd_(fd), size_(size), path_(std::move(path)) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::filesystem::path path_;
};

// The whole of `file`, refused when it holds more than `maxBytes` (named `path` in the message).
Result<Data, FileReadError> readWhole(RegularFile& file, const std::filesystem::path& path,
                                      std::uint64_t maxBytes);

// The whole regular file at `path`, refused when it holds more than `maxBytes`. A file that shrinks while it
// is read gives what it still had; bytes added after the open are not read.
Result<Data, FileReadError> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes);

}  // namespace platform
