#include "platform/host_serve/content_fingerprint.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/drawing/fallback_font_files.h"
#include "platform/drawing/font_fingerprint.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/tz_database.h"
#include "platform/foundation/user_paths.h"
#include "platform/host_serve/digest.h"
#include "platform/ui/bundle.h"

namespace platform::host_serve {
namespace {

namespace fs = std::filesystem;

// A bundle file larger than this is not ours; its size and time stand for it.
constexpr std::size_t kMaxHashedFileBytes = 64u << 20;

// The running program's GNU build id (ld --build-id, on by default in Debian's toolchain): a hash of the
// linked code, the same on every machine that runs the same build.
std::string programBuildId() {
  std::string id;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) -> int {
        auto& found = *static_cast<std::string*>(out);
        for (int k = 0; k < info->dlpi_phnum; ++k) {
          const auto& header = info->dlpi_phdr[k];
          if (header.p_type != PT_NOTE) continue;
          const char* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
          const char* end = at + header.p_memsz;
          while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            const char* description = name + ((note->n_namesz + 3) & ~3u);
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::string_view(name, 3) == "GNU")
              found.assign(description, note->n_descsz);
            at = description + ((note->n_descsz + 3) & ~3u);
          }
        }
        return 1;  // the first object is the program itself
      },
      &id);
  if (!id.empty()) return id;
  // Without a build id the program's size and time tell builds apart.
  std::error_code error;
  const fs::path self = runningProgram();
  const auto size = fs::file_size(self, error);
  const auto time = fs::last_write_time(self, error).time_since_epoch().count();
  return self.string() + ":" + std::to_string(size) + ":" + std::to_string(time);
}

std::vector<fs::path> filesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void addFileStamp(Sha256& hash, const fs::path& file) {
  std::error_code error;
  hash.addField(file.string());
  hash.addField(std::to_string(fs::file_size(file, error)));
  hash.addField(std::to_string(fs::last_write_time(file, error).time_since_epoch().count()));
}

}  // namespace

std::string contentFingerprint(const std::string& extra) {
  Sha256 hash;
  hash.addField(programBuildId());
  // The bundle is small (fonts, assets, strings): its contents, so that copies on other replicas agree.
  for (const auto& file : filesUnder(ui::Bundle::mainBundlePath())) {
    hash.addField(fs::relative(file, ui::Bundle::mainBundlePath()).string());
    if (auto bytes = readWholeFile(file, kMaxHashedFileBytes))
      hash.addField(stringView(*bytes));
    else
      addFileStamp(hash, file);
  }
  // Every font drawn with, the fallback fonts included, by the goldens' rule: a hash of each file's bytes.
  for (const auto& [file, fontHash] :
       drawing::fontFileHashes(ui::Bundle::mainBundlePath(), drawing::pinnedFallbackFiles())) {
    hash.addField(file);
    hash.addField(fontHash);
  }
  hash.addField(tzDatabaseVersion());
  hash.addField(extra);
  return hexOf(hash.finish());
}

}  // namespace platform::host_serve
