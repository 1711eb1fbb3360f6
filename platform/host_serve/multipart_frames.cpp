/*
 * Packs PNG frames into one multipart/mixed body, first settling on a boundary that occurs in none
 * of them.
 */
#include "platform/host_serve/multipart_frames.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace platform::host_serve {

http_server::Response multipartFrames(const std::vector<Data>& frames) {
  std::string boundary = "frame-boundary";
  // Seeded with the frame count, so the same frames give the same boundary and the same bytes on
  // every run.
  std::mt19937_64 random(frames.size());
  auto occurs = [&] {
    return std::any_of(frames.begin(), frames.end(), [&](const Data& frame) {
      return stringView(frame).find(boundary) != std::string_view::npos;
    });
  };
  while (occurs()) boundary = "frame-boundary-" + std::to_string(random());
  http_server::Response response;
  response.contentType = "multipart/mixed; boundary=" + boundary;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    char name[32];
    // Three digits at least: index 7 gives frame-007.png and 1000 gives frame-1000.png; the
    // longest std::size_t still fits the buffer.
    std::snprintf(name, sizeof name, "frame-%03zu.png", k);
    response.body += "--" + boundary +
                     "\r\nContent-Type: image/png\r\nContent-Disposition: attachment; filename=\"" + name +
                     "\"\r\n\r\n";
    response.body.append(stringView(frames[k]));
    response.body += "\r\n";
  }
  response.body += "--" + boundary + "--\r\n";
  return response;
}

}  // namespace platform::host_serve
