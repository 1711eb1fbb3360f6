#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <string_view>
#include <vector>

#include "platform/codecs/canvas.h"
#include "platform/codecs/decoders.h"

namespace platform::codecs::detail {
namespace {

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

// Only the chunks that decide the pixels are read: every other ancillary chunk (text, compressed or not,
// colour profiles, EXIF, unknown ones) is skipped over with its checksum and never inflated or kept, so 250
// compressed text chunks of zeros cost what reading 2 MB costs. The caps behind it bound what libpng would
// keep if a chunk were read after all.
void readPixelChunksOnly(png_structp png) {
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);  // all but IHDR PLTE tRNS IDAT IEND
  png_set_chunk_cache_max(png, 16);
  png_set_chunk_malloc_max(png, 1u << 20);
}

// The progressive reader's state. It is pushed the file a block at a time and inflates only as much image
// data as the rows need: data that goes on past the last row is "extra" to libpng and ends the stream, where
// the whole-file reader would inflate it to its end to check it (5 s for a 2 MB PNG of one pixel).
struct PushedPng {
  const DecodeLimits* limits = nullptr;
  const DecodeBudget* budget = nullptr;
  std::optional<DecodedImage> image;
  std::vector<png_bytep> rows;
  int lastPass = 0;            // the last interlace pass that holds pixels (0 without interlacing)
  png_uint_32 lastRow = 0;     // the image row the last pass ends on
  std::uint32_t rowsSeen = 0;  // rows delivered, for pacing the budget checks
  bool complete = false;
  bool extraData = false;
};

PushedPng& pushed(png_structp png) { return *static_cast<PushedPng*>(png_get_progressive_ptr(png)); }

// A stream that goes on past the last row is a bomb's shape (a few pixels, megabytes of data): libpng stops
// inflating it and says so only in a warning ("Extra compressed data in IDAT"), which refuses the image here.
void noteExtraData(png_structp png, png_const_charp message) {
  if (std::string_view(message).starts_with("Extra compress") && png_get_progressive_ptr(png))
    pushed(png).extraData = true;
}

// Where the last row arrives: Adam7's last pass with pixels ends on its last row; otherwise the image's.
void findLastRow(PushedPng& state, png_structp png, png_infop info) {
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  state.lastRow = height - 1;
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) return;
  for (int pass = 0; pass < 7; ++pass) {
    if (PNG_PASS_ROWS(height, pass) > 0 && PNG_PASS_COLS(width, pass) > 0) state.lastPass = pass;
  }
  state.lastRow = PNG_ROW_FROM_PASS_ROW(PNG_PASS_ROWS(height, state.lastPass) - 1, state.lastPass);
}

// Allocates the image and its row pointers; an allocation that fails is caught here, inside libpng's call,
// and becomes libpng's error, as no exception may cross its C frames.
void onInfo(png_structp png, png_infop info) {
  PushedPng& state = pushed(png);
  try {
    state.image = makeCanvas(png_get_image_width(png, info), png_get_image_height(png, info), *state.limits);
    if (state.image) {
      state.rows.resize(static_cast<std::size_t>(state.image->height));
      for (std::size_t y = 0; y < state.rows.size(); ++y)
        state.rows[y] = rgbaBytes(*state.image) + y * static_cast<std::size_t>(state.image->width) * 4;
    }
  } catch (...) {
    state.image.reset();
  }
  if (!state.image) png_error(png, "beyond the caps");
  findLastRow(state, png, info);
  requestRgba8(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(state.image->width) * 4)
    png_error(png, "unexpected row size");
}

void onRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  PushedPng& state = pushed(png);
  // The clock is a system call: read it every 64 rows, a few microseconds' worth of work apart.
  if (++state.rowsSeen % 64 == 0 && state.budget->exhausted()) png_error(png, "over the decoding budget");
  if (!row || rowNumber >= state.rows.size()) return;  // a pass that leaves this row alone
  png_progressive_combine_row(png, state.rows[rowNumber], row);
  if (pass == state.lastPass && rowNumber == state.lastRow) state.complete = true;
}

// Every object with a destructor lives in the caller, so a longjmp out of libpng back to this setjmp skips
// none. The whole file is pushed, so that data past the last row is seen wherever it lies; what follows the
// image data is only skipped over, and damage there (as in a file cut after its last row) does not matter.
bool pushPng(png_structp png, png_infop info, std::span<const std::byte> bytes, PushedPng& state) {
  if (setjmp(png_jmpbuf(png))) return state.complete && !state.extraData;
  constexpr std::size_t kBlock = 64 * 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    if (state.budget->exhausted()) return false;
    auto* block = const_cast<png_bytep>(reinterpret_cast<const png_byte*>(bytes.data() + at));
    png_process_data(png, info, block, std::min(kBlock, bytes.size() - at));
  }
  return state.complete && !state.extraData;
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
  readPixelChunksOnly(handles.png);
  png_set_read_fn(handles.png, const_cast<ByteReader*>(&read), readFromSource);
  ImageHeader header{ImageFormat::png};
  if (!readHeader(handles.png, handles.info, header)) return std::nullopt;
  return header;
}

std::optional<DecodedImage> decodePng(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  PngHandles handles;
  handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failSilently, noteExtraData);
  if (!handles.png) return std::nullopt;
  handles.info = png_create_info_struct(handles.png);
  if (!handles.info) return std::nullopt;
  readPixelChunksOnly(handles.png);
  // libpng's own dimension check, before any row buffer exists; ours (the pixel cap) follows in onInfo.
  png_set_user_limits(handles.png, limits.maxSide, limits.maxSide);
  const DecodeBudget budget(limits);
  PushedPng state;
  state.limits = &limits;
  state.budget = &budget;
  png_set_progressive_read_fn(handles.png, &state, onInfo, onRow, nullptr);
  if (!pushPng(handles.png, handles.info, bytes, state)) return std::nullopt;
  return std::move(state.image);
}

}  // namespace platform::codecs::detail
