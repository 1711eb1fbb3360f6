#include "platform/codecs/encode_png.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/file_write.h"

namespace platform::codecs {
namespace {

void appendToBuffer(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<std::vector<std::byte>*>(png_get_io_ptr(png));
  const auto* first = reinterpret_cast<const std::byte*>(bytes);
  out->insert(out->end(), first, first + length);
}

void flushNothing(png_structp) {}

// An opaque ARGB32 pixel's colour as three bytes.
void putColour(std::uint32_t pixel, png_byte* out) {
  out[0] = static_cast<png_byte>(pixel >> 16);
  out[1] = static_cast<png_byte>(pixel >> 8);
  out[2] = static_cast<png_byte>(pixel);
}

// One opaque ARGB32 row as RGB. Four pixels at a time make three words of output (bytes R G B R, G B R G,
// B R G B in memory): a byte at a time this loop was a seventh of a widget's encoding (callgrind).
void dropAlpha(const std::uint32_t* source, int width, png_byte* out) {
  static_assert(std::endian::native == std::endian::little, "the words below are laid out little-endian");
  int x = 0;
  for (; x + 4 <= width; x += 4, out += 12) {
    // Each pixel's colour as 0x00BBGGRR: its R, G, B bytes in memory order on a little-endian machine.
    std::uint32_t rgb[4];
    for (int i = 0; i < 4; ++i) rgb[i] = __builtin_bswap32(source[x + i]) >> 8;
    const std::uint32_t words[3] = {rgb[0] | rgb[1] << 24, rgb[1] >> 8 | rgb[2] << 16,
                                    rgb[2] >> 16 | rgb[3] << 8};
    std::memcpy(out, words, sizeof words);
  }
  for (; x < width; ++x, out += 3) putColour(source[x], out);
}

// One premultiplied ARGB32 row as RGBA.
void unpremultiply(const std::uint32_t* source, int width, png_byte* out) {
  for (int x = 0; x < width; ++x) {
    std::uint32_t pixel = source[x];
    unsigned alpha = pixel >> 24;
    png_byte* pixelOut = out + static_cast<std::size_t>(x) * 4;
    pixelOut[3] = static_cast<png_byte>(alpha);
    if (alpha == 0xFF) {
      // Opaque pixels, most of a widget, need no division: three divisions per pixel were a quarter of
      // the writer's instructions on a 474 x 474 widget (callgrind).
      putColour(pixel, pixelOut);
      continue;
    }
    auto channel = [&](unsigned shift) {
      unsigned value = (pixel >> shift) & 0xFF;
      return static_cast<png_byte>(alpha == 0 ? 0 : (value * 255 + alpha / 2) / alpha);
    };
    pixelOut[0] = channel(16);
    pixelOut[1] = channel(8);
    pixelOut[2] = channel(0);
  }
}

}  // namespace

struct PngWriter::State {
  png_structp png = nullptr;
  png_infop info = nullptr;
  int width = 0;
  int height = 0;
  int rowsWritten = 0;
  bool alpha = true;
  bool failed = false;
  std::vector<png_byte> row;
  std::vector<std::byte> out;

  // libpng reports errors by longjmp: every call into it stands in a function of its own with the setjmp, so
  // no C++ object lives across the jump.
  template <typename Call>
  bool guarded(Call call) {
    if (failed) return false;
    if (setjmp(png_jmpbuf(png))) {
      failed = true;
      return false;
    }
    call();
    return true;
  }
};

PngWriter::PngWriter(int width, int height, Channels channels) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.width = width;
  s.height = height;
  s.alpha = channels == Channels::rgba;
  s.png = width > 0 && height > 0 ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)
                                  : nullptr;
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) {
    s.failed = true;
    return;
  }
  s.row.resize(static_cast<std::size_t>(width) * (s.alpha ? 4 : 3));
  s.guarded([&] {
    png_set_write_fn(s.png, &s.out, appendToBuffer, flushNothing);
    // Level 1 without a row filter: our pictures are flat colour, which deflate finds as long repeats of the
    // raw rows; a filter turns them into short runs. Measured on every presentation, with and without a photo
    // cover: 30-40% faster than the SUB filter and 5-30% smaller files. Memory level 6 instead of 8: a
    // quarter of the hash table, the same size of file on the widgets and a little faster (measured); the
    // window stays at 32 KB (smaller ones cost 2-6% of size).
    png_set_compression_level(s.png, 1);
    png_set_compression_mem_level(s.png, 6);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 s.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(s.png, s.info);
  });
}

PngWriter::~PngWriter() {
  if (state_->png) png_destroy_write_struct(&state_->png, state_->info ? &state_->info : nullptr);
}

void PngWriter::writeRows(const std::uint32_t* pixels, int rows) {
  State& s = *state_;
  for (int y = 0; y < rows && !s.failed && s.rowsWritten < s.height; ++y, ++s.rowsWritten) {
    const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width);
    if (s.alpha) {
      unpremultiply(source, s.width, s.row.data());
    } else {
      dropAlpha(source, s.width, s.row.data());
    }
    s.guarded([&] { png_write_row(s.png, s.row.data()); });
  }
}

std::optional<std::vector<std::byte>> PngWriter::finish() {
  State& s = *state_;
  if (s.failed || s.rowsWritten != s.height) return std::nullopt;
  if (!s.guarded([&] { png_write_end(s.png, nullptr); })) return std::nullopt;
  return std::move(s.out);
}

bool allOpaque(const std::uint32_t* pixels, std::size_t count) {
  std::uint32_t alphas = 0xFF000000u;
  for (std::size_t i = 0; i < count; ++i) alphas &= pixels[i];
  return alphas == 0xFF000000u;
}

std::optional<std::vector<std::byte>> encodePng(const DecodedImage& image) {
  PngWriter writer(image.width, image.height);
  writer.writeRows(image.pixels.data(), image.height);
  return writer.finish();
}

namespace {

// A picture laid out for one of PNG's colour types: the rows' bytes and, for a palette, its colours.
struct CompactRows {
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  std::size_t stride = 0;
  std::vector<png_byte> bytes;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlphas;  // the tRNS chunk: alphas of the first entries, the rest opaque
};

// The picture's straight RGBA values as 0xRRGGBBAA, which orders a palette the same way on every machine.
std::vector<std::uint32_t> straightColours(const DecodedImage& image) {
  std::vector<std::uint32_t> colours(image.pixels.size());
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 4);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    unpremultiply(image.pixels.data() + first, image.width, row.data());
    for (int x = 0; x < image.width; ++x) {
      const png_byte* p = row.data() + static_cast<std::size_t>(x) * 4;
      colours[first + static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(p[0]) << 24 |
                                                     static_cast<std::uint32_t>(p[1]) << 16 |
                                                     static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    }
  }
  return colours;
}

// The palette's colours, translucent ones first (so that tRNS lists only those), each group in value order;
// none when there are more than 256.
std::optional<std::vector<std::uint32_t>> paletteOf(const std::vector<std::uint32_t>& colours) {
  std::unordered_set<std::uint32_t> seen;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (i > 0 && colours[i] == colours[i - 1]) continue;  // runs of one colour are most of a flat picture
    if (seen.insert(colours[i]).second && seen.size() > 256) return std::nullopt;
  }
  std::vector<std::uint32_t> palette(seen.begin(), seen.end());
  std::sort(palette.begin(), palette.end(), [](std::uint32_t a, std::uint32_t b) {
    return std::pair((a & 0xFF) == 0xFF, a) < std::pair((b & 0xFF) == 0xFF, b);
  });
  return palette;
}

CompactRows compactRows(const DecodedImage& image) {
  const std::vector<std::uint32_t> colours = straightColours(image);
  const auto width = static_cast<std::size_t>(image.width);
  CompactRows rows;
  if (auto palette = paletteOf(colours)) {
    rows.colourType = PNG_COLOR_TYPE_PALETTE;
    const std::size_t count = palette->size();
    rows.bitDepth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    std::unordered_map<std::uint32_t, png_byte> indexOf;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t c = (*palette)[k];
      indexOf[c] = static_cast<png_byte>(k);
      rows.palette.push_back(
          {static_cast<png_byte>(c >> 24), static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8)});
      if ((c & 0xFF) != 0xFF) rows.paletteAlphas.push_back(static_cast<png_byte>(c));
    }
    rows.stride = (width * static_cast<std::size_t>(rows.bitDepth) + 7) / 8;
    rows.bytes.assign(rows.stride * static_cast<std::size_t>(image.height), 0);
    const int perByte = 8 / rows.bitDepth;
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        // The leftmost pixel in the highest bits, as PNG packs them.
        const int shift = 8 - rows.bitDepth * (1 + static_cast<int>(x) % perByte);
        rows.bytes[y * rows.stride + x / perByte] |=
            static_cast<png_byte>(indexOf[colours[y * width + x]] << shift);
      }
    }
    return rows;
  }
  const bool opaque = allOpaque(image.pixels.data(), image.pixels.size());
  rows.colourType = opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
  const std::size_t channels = opaque ? 3 : 4;
  rows.stride = width * channels;
  rows.bytes.resize(rows.stride * static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    for (std::size_t c = 0; c < channels; ++c)
      rows.bytes[i * channels + c] = static_cast<png_byte>(colours[i] >> (24 - 8 * c));
  }
  return rows;
}

// libpng reports errors by longjmp: nothing here owns memory, so nothing is skipped by the jump.
bool writeCompact(png_structp png, png_infop info, const CompactRows& rows, int width, int height,
                  png_bytepp rowPointers, std::vector<std::byte>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendToBuffer, flushNothing);
  png_set_compression_level(png, 9);
  // Indexed rows compress best unfiltered (the PNG book's advice, and smaller on our widgets); true colour
  // takes libpng's adaptive choice per row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 rows.colourType == PNG_COLOR_TYPE_PALETTE ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.bitDepth,
               rows.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (rows.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, rows.palette.data(), static_cast<int>(rows.palette.size()));
    if (!rows.paletteAlphas.empty())
      png_set_tRNS(png, info, rows.paletteAlphas.data(), static_cast<int>(rows.paletteAlphas.size()),
                   nullptr);
  }
  png_write_info(png, info);
  png_write_image(png, rowPointers);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<std::vector<std::byte>> encodeCompactPng(const DecodedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return std::nullopt;
  CompactRows rows = compactRows(image);
  std::vector<png_bytep> rowPointers(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rowPointers.size(); ++y) rowPointers[y] = rows.bytes.data() + y * rows.stride;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<std::byte> out;
  const bool written =
      info && writeCompact(png, info, rows, image.width, image.height, rowPointers.data(), &out);
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!written) return std::nullopt;
  return out;
}

Result<void, std::string> writePng(const DecodedImage& image, const std::filesystem::path& path) {
  const auto bytes = encodePng(image);
  if (!bytes) return Failure{"cannot encode \"" + path.string() + "\" as PNG"};
  return writeFileReplacing(path, *bytes);
}

}  // namespace platform::codecs
