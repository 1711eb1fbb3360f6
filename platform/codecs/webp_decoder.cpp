#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>

#include "platform/codecs/canvas.h"
#include "platform/codecs/decoders.h"

namespace platform::codecs::detail {
namespace {

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct IteratorReleaser {
  void operator()(WebPIterator* iterator) const { WebPDemuxReleaseIterator(iterator); }
};
struct IncrementalDecoderDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// Decodes the frame's bitstream into `config`'s buffer a block at a time, so the budget is checked between
// blocks rather than only after the whole frame.
VP8StatusCode decodeWithin(const WebPData& fragment, WebPDecoderConfig& config, const DecodeBudget& budget) {
  const std::unique_ptr<WebPIDecoder, IncrementalDecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
  if (!decoder) return VP8_STATUS_OUT_OF_MEMORY;
  constexpr std::size_t kBlock = 16 * 1024;
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (std::size_t at = 0; at < fragment.size && status == VP8_STATUS_SUSPENDED; at += kBlock) {
    if (budget.exhausted()) return VP8_STATUS_USER_ABORT;
    status = WebPIAppend(decoder.get(), fragment.bytes + at, std::min(kBlock, fragment.size - at));
  }
  return status;
}

}  // namespace

std::optional<ImageHeader> readWebpHeader(std::span<const std::byte> head) {
  int width = 0, height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), &width, &height))
    return std::nullopt;
  return ImageHeader{ImageFormat::webp, static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height)};
}

// Goes through the demuxer for still and animated files alike: the canvas size comes from the container
// before any pixel memory exists, and an animation yields its first frame, placed at its offset on a
// transparent canvas (the background colour is only a hint, and viewers commonly ignore it).
std::optional<DecodedImage> decodeWebp(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
  if (!demux) return std::nullopt;
  std::optional<DecodedImage> image = makeCanvas(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH),
                                                 WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT), limits);
  if (!image) return std::nullopt;

  WebPIterator frame{};
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return std::nullopt;
  const std::unique_ptr<WebPIterator, IteratorReleaser> releaseFrame(&frame);
  if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0 ||
      frame.x_offset + frame.width > image->width || frame.y_offset + frame.height > image->height) {
    return std::nullopt;
  }

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(image->width) * 4;
  const std::size_t firstByte =
      static_cast<std::size_t>(frame.y_offset) * stride + static_cast<std::size_t>(frame.x_offset) * 4;
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rgbaBytes(*image) + firstByte;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = image->pixels.size() * 4 - firstByte;
  const VP8StatusCode status = decodeWithin(frame.fragment, config, DecodeBudget(limits));
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK || config.output.width != frame.width || config.output.height != frame.height) {
    return std::nullopt;
  }
  return image;
}

}  // namespace platform::codecs::detail
