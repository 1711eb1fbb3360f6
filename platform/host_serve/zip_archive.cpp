#include "platform/host_serve/zip_archive.h"

#include <zip.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace platform::host_serve {
namespace {

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using UniqueSource = std::unique_ptr<zip_source_t, SourceFree>;

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The bytes a closed archive left in its memory source.
std::optional<Data> sourceBytes(zip_source_t* source) {
  if (zip_source_open(source) != 0) return std::nullopt;
  Data out;
  if (zip_source_seek(source, 0, SEEK_END) == 0) {
    const zip_int64_t size = zip_source_tell(source);
    if (size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
      out.resize(static_cast<std::size_t>(size));
      if (zip_source_read(source, out.data(), static_cast<zip_uint64_t>(size)) != size) out.clear();
    }
  }
  zip_source_close(source);
  return out;
}

}  // namespace

std::optional<Data> zipArchive(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  UniqueSource memory(zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_error_fini(&error);
  if (!memory) return std::nullopt;
  // The archive frees its source when closed; the extra reference keeps the written bytes readable after.
  zip_source_keep(memory.get());
  zip_error_init(&error);
  zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!archive) return std::nullopt;
  bool failed = false;
  for (const auto& entry : entries) {
    // Not copied: `entries` outlives the archive's close, which reads them.
    zip_source_t* bytes = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index =
        bytes ? zip_file_add(archive, entry.name.c_str(), bytes, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      if (bytes) zip_source_free(bytes);
      failed = true;
      break;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = endsWith(entry.name, ".png") ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    // libzip stores the local time of the instant given: local midnight gives the same date in every zone.
    std::tm day{};
    day.tm_year = 80;
    day.tm_mday = 1;
    day.tm_isdst = -1;
    if (zip_set_file_compression(archive, at, method, 0) != 0 ||
        zip_file_set_mtime(archive, at, std::mktime(&day), 0) != 0) {
      failed = true;
      break;
    }
  }
  if (failed) {
    zip_discard(archive);
    return std::nullopt;
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return std::nullopt;
  }
  return sourceBytes(memory.get());
}

}  // namespace platform::host_serve
