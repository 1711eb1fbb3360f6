#include "platform/codecs/encode_png.h"

#include <png.h>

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

// One opaque ARGB32 row as RGB.
void dropAlpha(const std::uint32_t* source, int width, png_byte* out) {
  for (int x = 0; x < width; ++x, out += 3) putColour(source[x], out);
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

bool writePng(const DecodedImage& image, const std::filesystem::path& path) {
  const auto bytes = encodePng(image);
  if (!bytes) return false;
  return !writeFileReplacing(path, *bytes);
}

}  // namespace platform::codecs
