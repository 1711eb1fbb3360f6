#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/codecs/canvas.h"
#include "platform/codecs/decoders.h"

namespace platform::codecs::detail {
namespace {

struct MemoryReader {
  std::span<const std::byte> bytes;
  std::size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->bytes.size() - reader->offset) png_error(png, "truncated");
  std::memcpy(out, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
}

// libpng's default handlers print to stderr; a broken download is an expected event, not a diagnostic.
[[noreturn]] void failSilently(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// Frees libpng's structures however the decode ends, including through a longjmp back into readPng.
struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Asks libpng for 8-bit RGBA whatever the stored colour type, depth, transparency or interlacing.
void requestRgba8(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTrns) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// Every object with a destructor lives in the caller, so a longjmp out of libpng back to this setjmp skips
// none.
bool readPng(png_structp png, png_infop info, const DecodeLimits& limits, std::optional<DecodedImage>& image,
             std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  image = makeCanvas(png_get_image_width(png, info), png_get_image_height(png, info), limits);
  if (!image) return false;
  requestRgba8(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(image->width) * 4) return false;
  rows.resize(static_cast<std::size_t>(image->height));
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = rgbaBytes(*image) + y * static_cast<std::size_t>(image->width) * 4;
  png_read_image(png, rows.data());
  // What follows the image data (text, time, IEND) cannot change the pixels, so it is not read.
  return true;
}

void readFromSource(png_structp png, png_bytep out, png_size_t length) {
  const auto& read = *static_cast<const ByteReader*>(png_get_io_ptr(png));
  const auto filled = read(std::as_writable_bytes(std::span(out, length)));
  if (!filled || *filled != length) png_error(png, "truncated");
}

bool readHeader(png_structp png, png_infop info, ImageHeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Stops at the first image data chunk: the signature, IHDR (each checked, CRC included) and what precedes
  // it.
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  return true;
}

}  // namespace

std::optional<ImageHeader> readPngHeader(const ByteReader& read) {
  PngHandles handles;
  handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failSilently, ignoreWarning);
  if (!handles.png) return std::nullopt;
  handles.info = png_create_info_struct(handles.png);
  if (!handles.info) return std::nullopt;
  // Text and profile chunks before the image data are kept by libpng: bound what one may cost.
  png_set_chunk_malloc_max(handles.png, 1u << 20);
  png_set_read_fn(handles.png, const_cast<ByteReader*>(&read), readFromSource);
  ImageHeader header{ImageFormat::png};
  if (!readHeader(handles.png, handles.info, header)) return std::nullopt;
  return header;
}

std::optional<DecodedImage> decodePng(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  PngHandles handles;
  handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failSilently, ignoreWarning);
  if (!handles.png) return std::nullopt;
  handles.info = png_create_info_struct(handles.png);
  if (!handles.info) return std::nullopt;
  MemoryReader reader{bytes};
  png_set_read_fn(handles.png, &reader, readFromMemory);
  std::optional<DecodedImage> image;
  std::vector<png_bytep> rows;
  if (!readPng(handles.png, handles.info, limits, image, rows)) return std::nullopt;
  return image;
}

}  // namespace platform::codecs::detail
