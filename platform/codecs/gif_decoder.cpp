#include <gif_lib.h>

#include <algorithm>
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

int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(length, 0)), reader->bytes.size() - reader->offset);
  std::memcpy(out, reader->bytes.data() + reader->offset, count);
  reader->offset += count;
  return static_cast<int>(count);
}

int readFromSource(GifFileType* gif, GifByteType* out, int length) {
  const auto& read = *static_cast<const ByteReader*>(gif->UserData);
  const auto filled =
      read(std::as_writable_bytes(std::span(out, static_cast<std::size_t>(std::max(length, 0)))));
  return filled ? static_cast<int>(*filled) : 0;
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() { DGifCloseFile(gif, nullptr); }
};

// Reads extension blocks up to the first image; only the graphics control block (its transparent index)
// matters for a first frame.
bool skipExtension(GifFileType* gif, int& transparentIndex) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  while (block) {
    if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 && (block[1] & 0x01)) transparentIndex = block[4];
    code = 0;  // only the first sub-block of a graphics control extension carries the fields
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Decodes the frame's rows (in interlaced order where flagged) and paints them onto the canvas at the frame's
// place.
bool paintFrame(GifFileType* gif, int transparentIndex, DecodedImage& canvas, const DecodeBudget& budget) {
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colours) return false;
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  std::vector<int> rowOrder;
  if (desc.Interlace) {
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) rowOrder.push_back(y);
    }
  } else {
    for (int y = 0; y < desc.Height; ++y) rowOrder.push_back(y);
  }
  std::uint8_t* pixels = rgbaBytes(canvas);
  for (std::size_t i = 0; i < rowOrder.size(); ++i) {
    const int y = rowOrder[i];
    if (i % 64 == 63 && budget.exhausted()) return false;
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
    std::uint8_t* out =
        pixels + (static_cast<std::size_t>(desc.Top + y) * static_cast<std::size_t>(canvas.width) +
                  static_cast<std::size_t>(desc.Left)) *
                     4;
    for (const GifPixelType index : line) {
      // The transparent index, and an index past the colour table, stay transparent.
      if (index != transparentIndex && index < colours->ColorCount) {
        const GifColorType& c = colours->Colors[index];
        out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
      }
      out += 4;
    }
  }
  return true;
}

}  // namespace

// The logical screen's size, from the header and screen descriptor that open every GIF.
std::optional<ImageHeader> readGifHeader(const ByteReader& read) {
  int error = 0;
  GifFileType* gif = DGifOpen(const_cast<ByteReader*>(&read), readFromSource, &error);
  if (!gif) return std::nullopt;
  const GifCloser closer{gif};
  return ImageHeader{ImageFormat::gif, static_cast<std::uint32_t>(gif->SWidth),
                     static_cast<std::uint32_t>(gif->SHeight)};
}

// Paints the first frame on a transparent canvas of the logical screen's size, as viewers show it before the
// animation advances. A frame reaching outside the screen widens the canvas rather than being cut.
std::optional<DecodedImage> decodeGif(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  MemoryReader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
  if (!gif) return std::nullopt;
  const GifCloser closer{gif};
  // The screen size alone can already be a bomb; refuse it before reading on.
  if (static_cast<std::uint64_t>(gif->SWidth) * static_cast<std::uint64_t>(gif->SHeight) > limits.maxPixels)
    return std::nullopt;

  int transparentIndex = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return std::nullopt;
    if (record == EXTENSION_RECORD_TYPE) {
      if (!skipExtension(gif, transparentIndex)) return std::nullopt;
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      break;
    } else {
      return std::nullopt;  // the file ends (or is garbled) before any image
    }
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
  const GifImageDesc& desc = gif->Image;
  if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0) return std::nullopt;
  std::optional<DecodedImage> canvas = makeCanvas(std::max(gif->SWidth, desc.Left + desc.Width),
                                                  std::max(gif->SHeight, desc.Top + desc.Height), limits);
  if (!canvas || !paintFrame(gif, transparentIndex, *canvas, DecodeBudget(limits))) return std::nullopt;
  return canvas;
}

}  // namespace platform::codecs::detail
