// jpeglib.h uses FILE without including <cstdio>.
// clang-format off
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <array>
#include <csetjmp>
#include <vector>

#include "platform/codecs/canvas.h"
#include "platform/codecs/decoders.h"
#include "platform/codecs/exif_orientation.h"

namespace platform::codecs::detail {
namespace {

// A progressive file may repeat scans without end, each one a pass over the whole coefficient buffer; real
// encoders write about a dozen. libjpeg-turbo's own tools stop at 500 for the same reason.
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void failSilently(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A truncated file is only a warning to libjpeg (it pads with grey); we want no image rather than half of
// one.
void emitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) failSilently(cinfo);
}

// Frees libjpeg's memory however the decode ends, including through a longjmp back into readJpeg; holds
// what the callbacks keep (`client_data` points here).
struct JpegHandles {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  jpeg_progress_mgr progress{};
  const DecodeBudget* budget = nullptr;
  std::vector<std::uint8_t> exif;  // the first EXIF APP1 segment's payload
  ~JpegHandles() { jpeg_destroy_decompress(&cinfo); }
};

JpegHandles& handlesOf(j_common_ptr cinfo) { return *static_cast<JpegHandles*>(cinfo->client_data); }

// Called at each scan and every few rows of each pass.
void limitWork(j_common_ptr cinfo) {
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > kMaxScans || handlesOf(cinfo).budget->exhausted()) failSilently(cinfo);
}

JOCTET nextByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* source = cinfo->src;
  if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(cinfo))
    failSilently(reinterpret_cast<j_common_ptr>(cinfo));
  --source->bytes_in_buffer;
  return *source->next_input_byte++;
}

// APP1 carries EXIF, XMP and extended XMP, up to 64 KB a segment and as many segments as the file holds:
// only the first EXIF segment is kept (for the orientation), every other one is skipped unread.
boolean keepFirstExif(j_decompress_ptr cinfo) {
  JpegHandles& handles = handlesOf(reinterpret_cast<j_common_ptr>(cinfo));
  long length = nextByte(cinfo) << 8;
  length += nextByte(cinfo);
  length -= 2;  // the length counts itself
  constexpr std::uint8_t kExifTag[] = {'E', 'x', 'i', 'f', 0, 0};
  if (length >= 6 && handles.exif.empty()) {
    // No exception may cross libjpeg's C frames: a failed allocation is libjpeg's error.
    bool allocated = true;
    try {
      handles.exif.resize(static_cast<std::size_t>(length));
    } catch (...) {
      allocated = false;
    }
    if (!allocated) failSilently(reinterpret_cast<j_common_ptr>(cinfo));
    for (std::uint8_t& byte : handles.exif) byte = nextByte(cinfo);
    if (!std::equal(std::begin(kExifTag), std::end(kExifTag), handles.exif.begin())) handles.exif.clear();
    return TRUE;
  }
  if (length > 0) cinfo->src->skip_input_data(cinfo, length);
  return TRUE;
}

// Turns CMYK into RGBA in place. Adobe's encoders store the channels inverted (0 = full ink), which libjpeg
// marks by having seen the Adobe marker; others store plain ink amounts.
void cmykToRgba(DecodedImage& image, bool inverted) {
  std::uint8_t* p = rgbaBytes(image);
  for (std::size_t i = 0; i < image.pixels.size(); ++i, p += 4) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    p[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    p[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    p[3] = 255;
  }
}

// The orientation from the first EXIF APP1 segment the header holds (phone cameras store the sensor's
// rows and record how to turn them), 1 when there is none.
int orientationOf(const JpegHandles& handles) {
  if (handles.exif.empty()) return 1;
  return exifOrientation(std::as_bytes(std::span(handles.exif)));
}

// Every object with a destructor lives in the caller, so a longjmp back to this setjmp skips none.
bool readJpeg(JpegHandles& h, std::span<const std::byte> bytes, const DecodeLimits& limits,
              std::optional<DecodedImage>& image, std::vector<JSAMPROW>& rows, int& orientation) {
  if (setjmp(h.errors.jump)) return false;
  jpeg_create_decompress(&h.cinfo);
  h.cinfo.client_data = &h;
  h.cinfo.progress = &h.progress;
  jpeg_mem_src(&h.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  // No marker is saved by libjpeg (its default for APPn and COM is to skip them): APP1 goes through ours.
  jpeg_set_marker_processor(&h.cinfo, JPEG_APP0 + 1, keepFirstExif);
  jpeg_read_header(&h.cinfo, TRUE);
  orientation = orientationOf(h);
  image = makeCanvas(h.cinfo.image_width, h.cinfo.image_height, limits);
  if (!image) return false;
  const bool cmyk = h.cinfo.jpeg_color_space == JCS_CMYK || h.cinfo.jpeg_color_space == JCS_YCCK;
  // CMYK also takes four bytes a pixel, so both paths decode straight into the image.
  h.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&h.cinfo);
  if (h.cinfo.output_components != 4 || h.cinfo.output_width != static_cast<JDIMENSION>(image->width) ||
      h.cinfo.output_height != static_cast<JDIMENSION>(image->height)) {
    return false;
  }
  rows.resize(static_cast<std::size_t>(image->height));
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = rgbaBytes(*image) + y * static_cast<std::size_t>(image->width) * 4;
  while (h.cinfo.output_scanline < h.cinfo.output_height) {
    jpeg_read_scanlines(&h.cinfo, rows.data() + h.cinfo.output_scanline,
                        h.cinfo.output_height - h.cinfo.output_scanline);
  }
  if (cmyk) cmykToRgba(*image, h.cinfo.saw_Adobe_marker);
  return true;
}

// Feeds libjpeg from a ByteReader a block at a time, so reading a header costs one buffer whatever the file's
// size; the end of the input before the header is complete is an error, not padding.
struct ReaderSource {
  jpeg_source_mgr base{};
  const ByteReader* read = nullptr;
  std::array<JOCTET, 4096> buffer{};
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillFromReader(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<ReaderSource*>(cinfo->src);
  const auto filled = (*source->read)(std::as_writable_bytes(std::span(source->buffer)));
  if (!filled || *filled == 0) failSilently(reinterpret_cast<j_common_ptr>(cinfo));
  source->base.next_input_byte = source->buffer.data();
  source->base.bytes_in_buffer = *filled;
  return TRUE;
}

void skipFromReader(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* source = cinfo->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    source->bytes_in_buffer = 0;
    fillFromReader(cinfo);
  }
  if (count > 0) {
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

bool readHeader(JpegHandles& h, ReaderSource& source, ImageHeader& header) {
  if (setjmp(h.errors.jump)) return false;
  jpeg_create_decompress(&h.cinfo);
  source.base.init_source = initSource;
  source.base.fill_input_buffer = fillFromReader;
  source.base.skip_input_data = skipFromReader;
  source.base.resync_to_restart = jpeg_resync_to_restart;
  source.base.term_source = termSource;
  h.cinfo.src = &source.base;
  // Walks the markers up to the first frame header (SOFn), skipping application segments of any length.
  if (jpeg_read_header(&h.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  header.width = h.cinfo.image_width;
  header.height = h.cinfo.image_height;
  return true;
}

}  // namespace

std::optional<ImageHeader> readJpegHeader(const ByteReader& read) {
  JpegHandles handles;
  handles.cinfo.err = jpeg_std_error(&handles.errors.base);
  handles.errors.base.error_exit = failSilently;
  handles.errors.base.emit_message = emitMessage;
  ReaderSource source;
  source.read = &read;
  ImageHeader header{ImageFormat::jpeg};
  if (!readHeader(handles, source, header)) return std::nullopt;
  return header;
}

std::optional<DecodedImage> decodeJpeg(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  JpegHandles handles;
  handles.cinfo.err = jpeg_std_error(&handles.errors.base);
  handles.errors.base.error_exit = failSilently;
  handles.errors.base.emit_message = emitMessage;
  handles.progress.progress_monitor = limitWork;
  const DecodeBudget budget(limits);
  handles.budget = &budget;
  std::optional<DecodedImage> image;
  std::vector<JSAMPROW> rows;
  int orientation = 1;
  if (!readJpeg(handles, bytes, limits, image, rows, orientation)) return std::nullopt;
  applyExifOrientation(*image, orientation);
  return image;
}

}  // namespace platform::codecs::detail
