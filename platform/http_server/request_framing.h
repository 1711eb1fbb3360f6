#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/result.h"

namespace platform::http_server {

// Why a client's bytes are not a request: the status to answer before closing, and a line for the client.
struct FramingRefusal {
  int status = 400;
  std::string message;
};

// Reads a client's byte stream as RFC 9112 frames requests, strictly, so that the server library behind it
// and any proxy in front find the same requests in the same bytes. Refused (400): a line ended by a bare LF
// or holding a bare CR, a field line folded (obs-fold) or with whitespace before its colon, a CTL or NUL in
// a field value, `Host` missing (HTTP/1.1) or repeated, `%00` in the path, a Content-Length that is not one
// run of digits, a transfer coding other than one "chunked", both framings, a chunk line that is not
// `size *(;ext[=value])` or a chunk not followed by CRLF. A chunked body past the route's cap is 413 as soon
// as the chunk size says so, not after its bytes.
class RequestFraming {
 public:
  // The body cap of the route a request line names (its path undecoded, without the query).
  using BodyCap = std::function<std::size_t(std::string_view method, std::string_view path)>;

  // A head (request line and fields) or trailer section past this is refused with 431: far above the
  // server's header cap, which answers first with its own message, and within the library's buffer.
  static constexpr std::size_t kMaxHeadBytes = 48 * 1024;
  // A chunk line (size and extensions) past this is refused: real clients send a few hex digits.
  static constexpr std::size_t kMaxChunkLineBytes = 1024;

  explicit RequestFraming(BodyCap bodyCap);

  // Reads the next `bytes` of the stream and appends to `out` what the server may read: whole heads once
  // checked, body bytes as they come. After a refusal the stream is over.
  Result<void, FramingRefusal> read(std::string_view bytes, std::string& out);

 private:
  enum class State { head, body, chunkLine, chunkData, chunkEnd, trailer };

  Result<void, FramingRefusal> endOfLine(std::string& out);
  Result<void, FramingRefusal> endOfHead(std::string& out);
  Result<void, FramingRefusal> chunkLine();

  BodyCap bodyCap_;
  State state_ = State::head;
  std::string line_;  // the line being read, without its CRLF
  std::string head_;  // the lines of the head read so far, with their CRLFs
  bool lastWasCr_ = false;
  std::uint64_t remaining_ = 0;  // bytes of the body or chunk still to pass
  std::size_t bodyCapBytes_ = 0;
  std::uint64_t chunkedBytes_ = 0;  // the chunked body's size so far
};

}  // namespace platform::http_server
