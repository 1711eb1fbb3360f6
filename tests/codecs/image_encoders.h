#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Small encoders over the codec libraries' own writers, so the decoder tests make their fixtures in memory.
namespace codec_fixtures {

using Bytes = std::vector<std::byte>;

// A PNG from raw rows packed as the format stores them (colour type, depth, palette, tRNS as in the PNG
// header).
struct PngFixture {
  int width = 0;
  int height = 0;
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> palette;  // R, G, B triples
  std::vector<std::uint8_t> paletteAlpha;
  std::vector<std::uint16_t> transparentColour;  // grey, or R, G, B
  std::vector<std::uint8_t> rows;                // height rows of packed samples, big-endian for 16 bits
};
Bytes encodePng(const PngFixture& fixture);

// A baseline JPEG from interleaved 8-bit samples; `components` 1 (grey), 3 (RGB) or 4 (CMYK, written the
// Adobe way).
Bytes encodeJpeg(int width, int height, int components, const std::vector<std::uint8_t>& samples,
                 int quality = 95, bool progressive = false);

// `jpeg` with an application segment (APPn marker `marker`, payload under 64 KB) right after its start
// marker, where cameras put EXIF.
Bytes withJpegSegment(const Bytes& jpeg, int marker, const Bytes& payload);

// A progressive grey JPEG of many scans: the DC scan, then each AC coefficient on its own, sent in
// 1 + `refinements` steps of successive approximation, so 1 + 63 × (1 + refinements) scans in all
// (refinements ≤ 10).
Bytes encodeManyScanJpeg(int width, int height, int refinements);

// A still WebP from straight RGBA bytes.
Bytes encodeWebp(int width, int height, const std::vector<std::uint8_t>& rgba, bool lossless);

// An animated WebP whose frames are straight RGBA canvases of one size.
Bytes encodeAnimatedWebp(int width, int height, const std::vector<std::vector<std::uint8_t>>& frames);

// A GIF frame: palette indices inside a rectangle of the logical screen.
struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  int transparentIndex = -1;
  std::vector<std::uint8_t> indices;
};
Bytes encodeGif(int screenWidth, int screenHeight, const std::vector<std::uint8_t>& paletteRgb,
                const std::vector<GifFrame>& frames);

}  // namespace codec_fixtures

namespace codec_fixtures {

// A `width`×`height` grey PNG whose image data goes on, after its rows, with `extraZeros` more zero bytes
// (a megabyte of them in about a kilobyte of deflate): the shape of a decompression bomb.
Bytes pngWithTrailingZeros(int width, int height, std::uint64_t extraZeros);

// A 1×1 grey PNG of value `grey` with `count` compressed text chunks before its image data, each a zlib
// stream of `zerosEach` zero bytes.
Bytes pngWithTextBombs(std::uint8_t grey, int count, std::uint64_t zerosEach);

}  // namespace codec_fixtures
