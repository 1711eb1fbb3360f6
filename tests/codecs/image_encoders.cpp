#include "tests/codecs/image_encoders.h"

// jpeglib.h uses FILE without including <cstdio>.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace codec_fixtures {
namespace {

void append(Bytes& out, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::byte*>(data);
  out.insert(out.end(), p, p + size);
}

void pngWrite(png_structp png, png_bytep data, png_size_t size) {
  append(*static_cast<Bytes*>(png_get_io_ptr(png)), data, size);
}
void pngFlush(png_structp) {}

int gifWrite(GifFileType* gif, const GifByteType* data, int size) {
  append(*static_cast<Bytes*>(gif->UserData), data, static_cast<std::size_t>(size));
  return size;
}

}  // namespace

Bytes encodePng(const PngFixture& fixture) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width), static_cast<png_uint_32>(fixture.height),
               fixture.bitDepth, fixture.colourType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (std::size_t i = 0; i + 2 < fixture.palette.size(); i += 3) {
    palette.push_back({fixture.palette[i], fixture.palette[i + 1], fixture.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_color_16 colour{};
  if (fixture.transparentColour.size() == 1) colour.gray = fixture.transparentColour[0];
  if (fixture.transparentColour.size() == 3) {
    colour.red = fixture.transparentColour[0], colour.green = fixture.transparentColour[1],
    colour.blue = fixture.transparentColour[2];
  }
  if (!fixture.paletteAlpha.empty() || !fixture.transparentColour.empty()) {
    png_set_tRNS(png, info, fixture.paletteAlpha.empty() ? nullptr : fixture.paletteAlpha.data(),
                 static_cast<int>(fixture.paletteAlpha.size()),
                 fixture.transparentColour.empty() ? nullptr : &colour);
  }
  png_write_info(png, info);
  const std::size_t rowBytes = fixture.rows.size() / static_cast<std::size_t>(fixture.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < fixture.height; ++y)
    rows.push_back(const_cast<png_bytep>(fixture.rows.data()) + static_cast<std::size_t>(y) * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// Compresses `height` rows of `width × components` samples into memory; `configure` runs after the defaults
// are set, `rowAt(y)` gives each row.
Bytes compressJpeg(int width, int height, int components,
                   const std::function<void(jpeg_compress_struct&)>& configure,
                   const std::function<const std::uint8_t*(JDIMENSION y)>& rowAt) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  configure(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rowAt(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out;
  append(out, buffer, size);
  std::free(buffer);
  return out;
}

}  // namespace

Bytes encodeJpeg(int width, int height, int components, const std::vector<std::uint8_t>& samples, int quality,
                 bool progressive) {
  const std::size_t stride = static_cast<std::size_t>(width * components);
  return compressJpeg(
      width, height, components,
      [&](jpeg_compress_struct& cinfo) {
        jpeg_set_quality(&cinfo, quality, TRUE);
        if (progressive) jpeg_simple_progression(&cinfo);
      },
      [&](JDIMENSION y) { return samples.data() + static_cast<std::size_t>(y) * stride; });
}

Bytes withJpegSegment(const Bytes& jpeg, int marker, const Bytes& payload) {
  const std::size_t length = payload.size() + 2;
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const unsigned byte : {0xFFu, static_cast<unsigned>(marker), static_cast<unsigned>(length >> 8),
                              static_cast<unsigned>(length & 0xFF)})
    out.push_back(static_cast<std::byte>(byte));
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes encodeManyScanJpeg(int width, int height, int refinements) {
  std::vector<jpeg_scan_info> scans;
  scans.push_back({1, {0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) {
    scans.push_back({1, {0}, k, k, 0, refinements});
    for (int bit = refinements; bit > 0; --bit) scans.push_back({1, {0}, k, k, bit, bit - 1});
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  return compressJpeg(
      width, height, 1,
      [&](jpeg_compress_struct& cinfo) {
        cinfo.scan_info = scans.data();
        cinfo.num_scans = static_cast<int>(scans.size());
      },
      [&](JDIMENSION y) {
        for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<std::uint8_t>(x * 31 + y * 17);
        return static_cast<const std::uint8_t*>(row.data());
      });
}

Bytes encodeWebp(int width, int height, const std::vector<std::uint8_t>& rgba, bool lossless) {
  std::uint8_t* buffer = nullptr;
  const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &buffer)
                                    : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 95.0f, &buffer);
  Bytes out;
  append(out, buffer, size);
  WebPFree(buffer);
  return out;
}

Bytes encodeAnimatedWebp(int width, int height, const std::vector<std::vector<std::uint8_t>>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const auto& rgba : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPPictureImportRGBA(&picture, rgba.data(), width * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder, &data)) throw std::runtime_error("WebPAnimEncoderAssemble failed");
  Bytes out;
  append(out, data.bytes, data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

Bytes encodeGif(int screenWidth, int screenHeight, const std::vector<std::uint8_t>& paletteRgb,
                const std::vector<GifFrame>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  const int colourCount = static_cast<int>(paletteRgb.size() / 3);
  int tableSize = 2;
  while (tableSize < colourCount) tableSize *= 2;
  std::vector<GifColorType> colours(static_cast<std::size_t>(tableSize));
  for (int i = 0; i < colourCount; ++i) {
    colours[static_cast<std::size_t>(i)] = {paletteRgb[static_cast<std::size_t>(i) * 3],
                                            paletteRgb[static_cast<std::size_t>(i) * 3 + 1],
                                            paletteRgb[static_cast<std::size_t>(i) * 3 + 2]};
  }
  ColorMapObject* map = GifMakeMapObject(tableSize, colours.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
  for (const GifFrame& frame : frames) {
    if (frame.transparentIndex >= 0 || frames.size() > 1) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = DISPOSE_DO_NOT;
      gcb.DelayTime = 10;
      gcb.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
      GifByteType extension[4];
      const std::size_t length = EGifGCBToExtension(&gcb, extension);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    }
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);
    // giflib writes lines in the order given; interlaced frames must be handed over pass by pass.
    std::vector<int> order;
    if (frame.interlaced) {
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < frame.height; y += step[pass]) order.push_back(y);
      }
    } else {
      for (int y = 0; y < frame.height; ++y) order.push_back(y);
    }
    for (const int y : order) {
      std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                     frame.indices.begin() + (y + 1) * frame.width);
      EGifPutLine(gif, line.data(), frame.width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

}  // namespace codec_fixtures

namespace codec_fixtures {
namespace {

void putChunk(Bytes& png, const char* type, const Bytes& data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::byte>(length >> shift));
  Bytes typed(reinterpret_cast<const std::byte*>(type), reinterpret_cast<const std::byte*>(type) + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::byte>(crc >> shift));
}

// A zlib stream of `prefix` then `zeros` zero bytes, made quickly: a megabyte of zeros is deflated once after
// a full flush (so it refers to nothing before it) and its bytes repeated. With zeros its checksum is not
// the data's; no reader gets that far.
Bytes zlibOfZeros(const std::vector<std::uint8_t>& prefix, std::uint64_t zeros) {
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<std::uint8_t> out(4u << 20), megabyte(1u << 20, 0);
  const auto run = [&](const std::vector<std::uint8_t>& in, int flush) {
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    const std::size_t before = z.total_out;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    return Bytes(reinterpret_cast<std::byte*>(out.data()),
                 reinterpret_cast<std::byte*>(out.data()) + (z.total_out - before));
  };
  Bytes stream = run(prefix, Z_FULL_FLUSH);
  const Bytes repeated = zeros >= megabyte.size() ? run(megabyte, Z_FULL_FLUSH) : Bytes();
  for (std::uint64_t done = 0; done + megabyte.size() <= zeros; done += megabyte.size())
    stream.insert(stream.end(), repeated.begin(), repeated.end());
  const Bytes end = run({}, Z_FINISH);
  stream.insert(stream.end(), end.begin(), end.end());
  deflateEnd(&z);
  return stream;
}

Bytes greyHeader(int width, int height) {
  Bytes png;
  for (const int b : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})
    png.push_back(static_cast<std::byte>(b));
  Bytes ihdr;
  for (const int side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<std::byte>(side >> shift));
  }
  for (const int b : {8, 0, 0, 0, 0}) ihdr.push_back(static_cast<std::byte>(b));  // 8-bit grey
  putChunk(png, "IHDR", ihdr);
  return png;
}

void putImageData(Bytes& png, const Bytes& stream) {
  for (std::size_t at = 0; at < stream.size(); at += 1u << 16) {
    putChunk(png, "IDAT",
             Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + (1u << 16)))));
  }
  putChunk(png, "IEND", {});
}

}  // namespace

Bytes pngWithTrailingZeros(int width, int height, std::uint64_t extraZeros) {
  Bytes png = greyHeader(width, height);
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) rows.push_back(static_cast<std::uint8_t>(x * 7 + y * 3));
  }
  putImageData(png, zlibOfZeros(rows, extraZeros));
  return png;
}

Bytes pngWithTextBombs(std::uint8_t grey, int count, std::uint64_t zerosEach) {
  Bytes png = greyHeader(1, 1);
  Bytes text;
  for (const char c : std::string("Comment")) text.push_back(static_cast<std::byte>(c));
  text.push_back(std::byte{0});  // the keyword's end
  text.push_back(std::byte{0});  // compression method: deflate
  const Bytes stream = zlibOfZeros({}, zerosEach);
  text.insert(text.end(), stream.begin(), stream.end());
  for (int i = 0; i < count; ++i) putChunk(png, "zTXt", text);
  putImageData(png, zlibOfZeros({0, grey}, 0));
  return png;
}

}  // namespace codec_fixtures
