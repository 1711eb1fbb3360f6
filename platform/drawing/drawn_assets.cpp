#include "platform/drawing/drawn_assets.h"

#include <cairo.h>
#include <glib.h>
#include <pixman.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/foundation/file_write.h"
#include "platform/foundation/owned_paths.h"
#include "platform/foundation/user_paths.h"

namespace platform::drawing {
namespace {

// A cache file: this magic (its last byte the format's version), the hash of the asset's file it was made
// from (64 hex digits), the width, the height and the CRC-32 of the pixels as native 32-bit words, then the
// pixels row after row. The folder is the user's alone and files are renamed into place whole; what is read
// is checked anyway, and a file that does not match is resampled again and replaced.
constexpr std::array<char, 8> kMagic = {'w', 'h', 'd', 'r', 'a', 'w', 'n', '1'};
constexpr std::size_t kDigestChars = 64;
constexpr std::size_t kHeaderBytes = kMagic.size() + kDigestChars + 3 * sizeof(std::uint32_t);

// What this process keeps in memory: a server draws a few assets at a few sizes; past this many bytes of
// pixels it starts afresh.
constexpr std::size_t kMostRememberedBytes = 8u << 20;
// Files kept in the folder: a --scale of every value would otherwise leave one file per size forever. Past
// this many the folder is emptied before the next file is written.
constexpr std::size_t kMostCachedFiles = 256;

std::string sha256Hex(std::span<const std::byte> bytes) {
  std::unique_ptr<gchar, decltype(&g_free)> hex(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                  bytes.size()),
      g_free);
  return hex ? std::string(hex.get()) : std::string();
}

// The user's cache folder for drawn assets, created private; none when there is no such folder or it is not
// the user's own all the way down from the cache home.
std::optional<OutputFolder> cacheFolder() {
  const auto home = userCacheHome();
  if (!home) return std::nullopt;
  const std::filesystem::path top = *home / "widget-host";
  const std::filesystem::path folder = top / "drawn-assets";
  if (!createPrivateFolders(folder) || !checkPrivateChain(folder, *home)) return std::nullopt;
  auto opened = OutputFolder::open(folder);
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

// Named by the asset, the size and the resampler: another Cairo or pixman may resample a unit differently,
// and its pictures are not drawn from an older one's pixels.
std::string cacheName(const std::string& digest, int width, int height) {
  return digest + "-" + std::to_string(width) + "x" + std::to_string(height) + "-cairo" +
         cairo_version_string() + "-pixman" PIXMAN_VERSION_STRING ".argb";
}

bool premultiplied(std::uint32_t pixel) {
  const std::uint32_t alpha = pixel >> 24;
  return ((pixel >> 16) & 0xFF) <= alpha && ((pixel >> 8) & 0xFF) <= alpha && (pixel & 0xFF) <= alpha;
}

std::uint32_t pixelsCrc(const codecs::DecodedImage& image) {
  return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0),
                                            reinterpret_cast<const Bytef*>(image.pixels.data()),
                                            image.pixels.size() * sizeof(std::uint32_t)));
}

// The cached pixels, when the file is exactly what `cacheBytes` writes for this asset and size.
std::optional<codecs::DecodedImage> fromCache(const Data& bytes, const std::string& digest, int width,
                                              int height) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bytes.size() != kHeaderBytes + count * 4 ||
      std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0 ||
      std::memcmp(bytes.data() + kMagic.size(), digest.data(), kDigestChars) != 0)
    return std::nullopt;
  std::uint32_t fields[3];
  std::memcpy(fields, bytes.data() + kMagic.size() + kDigestChars, sizeof fields);
  if (fields[0] != static_cast<std::uint32_t>(width) || fields[1] != static_cast<std::uint32_t>(height))
    return std::nullopt;
  codecs::DecodedImage image{width, height, std::vector<std::uint32_t>(count)};
  std::memcpy(image.pixels.data(), bytes.data() + kHeaderBytes, count * 4);
  if (pixelsCrc(image) != fields[2]) return std::nullopt;
  for (std::uint32_t pixel : image.pixels) {
    if (!premultiplied(pixel)) return std::nullopt;
  }
  return image;
}

Data cacheBytes(const codecs::DecodedImage& image, const std::string& digest) {
  Data bytes(kHeaderBytes + image.pixels.size() * 4);
  const std::uint32_t fields[3] = {static_cast<std::uint32_t>(image.width),
                                   static_cast<std::uint32_t>(image.height), pixelsCrc(image)};
  std::memcpy(bytes.data(), kMagic.data(), kMagic.size());
  std::memcpy(bytes.data() + kMagic.size(), digest.data(), kDigestChars);
  std::memcpy(bytes.data() + kMagic.size() + kDigestChars, fields, sizeof fields);
  std::memcpy(bytes.data() + kHeaderBytes, image.pixels.data(), image.pixels.size() * 4);
  return bytes;
}

// Writes the file, first emptying a folder that has grown past kMostCachedFiles.
void store(const OutputFolder& folder, const std::string& name, const Data& bytes) {
  std::error_code error;
  std::size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(folder.path(), error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++files;
  if (files >= kMostCachedFiles) {
    for (auto it = std::filesystem::directory_iterator(folder.path(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
      std::filesystem::remove(it->path(), error);
  }
  (void)folder.write(name, bytes);  // a cache: the next render tries again
}

// `source` resampled to `width` x `height` as drawImage draws a scaled picture: the GOOD filter, its edges
// padded.
std::optional<codecs::DecodedImage> resampled(const codecs::DecodedImage& source, int width, int height) {
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(source.pixels.data()));
  // Cairo only reads the source's pixels; the const_cast never leads to a write.
  cairo_surface_t* from = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, source.width,
                                                              source.height, source.width * 4);
  codecs::DecodedImage out{
      width, height,
      std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
  cairo_surface_t* to = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(out.pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(to);
  cairo_scale(cr, static_cast<double>(width) / source.width, static_cast<double>(height) / source.height);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_surface_flush(to);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(to);
  cairo_surface_destroy(from);
  if (!drawn) return std::nullopt;
  return out;
}

std::shared_ptr<const codecs::DecodedImage> prepare(const ui::AssetFile& asset, int width, int height) {
  const std::string digest = sha256Hex(asset.bytes());
  std::optional<OutputFolder> folder = digest.size() != kDigestChars ? std::nullopt : cacheFolder();
  const std::string name = cacheName(digest, width, height);
  const std::uint64_t fileBytes = kHeaderBytes + static_cast<std::uint64_t>(width) * height * 4;
  if (folder) {
    if (auto bytes = folder->read(name, fileBytes)) {
      if (auto cached = fromCache(*bytes, digest, width, height))
        return std::make_shared<const codecs::DecodedImage>(std::move(*cached));
    }
  }
  const auto decoded = asset.decoded();
  if (!decoded) return nullptr;
  auto drawn = resampled(*decoded, width, height);
  if (!drawn) return nullptr;
  if (folder) store(*folder, name, cacheBytes(*drawn, digest));
  return std::make_shared<const codecs::DecodedImage>(std::move(*drawn));
}

struct Remembered {
  std::shared_ptr<const ui::AssetFile> asset;  // held, so that its address names no other asset meanwhile
  std::shared_ptr<const codecs::DecodedImage> pixels;
};

// The process's pixels. Never destroyed: a server's workers may still draw while the process exits.
struct Memory {
  std::mutex mutex;
  std::map<std::tuple<const ui::AssetFile*, int, int>, Remembered> remembered;
  std::size_t bytes = 0;
};

}  // namespace

std::shared_ptr<const codecs::DecodedImage> drawnAssetPixels(
    const std::shared_ptr<const ui::AssetFile>& asset, int width, int height) {
  if (!asset || width <= 0 || height <= 0 || static_cast<long>(width) * height > kMostDrawnAssetPixels)
    return nullptr;
  static Memory& memory = *new Memory;
  // Held while preparing: threads that draw the same asset at once wait for one resampling.
  std::lock_guard lock(memory.mutex);
  const auto key = std::tuple{asset.get(), width, height};
  if (auto found = memory.remembered.find(key); found != memory.remembered.end()) return found->second.pixels;
  auto pixels = prepare(*asset, width, height);
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (memory.bytes + bytes > kMostRememberedBytes) {
    memory.remembered.clear();
    memory.bytes = 0;
  }
  memory.remembered[key] = Remembered{asset, pixels};
  memory.bytes += bytes;
  return pixels;
}

}  // namespace platform::drawing
