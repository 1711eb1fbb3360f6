#pragma once

#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/http_server/request_framing.h"

namespace platform::http_server {

// Stands in front of the server library's parser. The gate accepts each connection itself, hands the library
// one end of a socket pair under the client's own address, and copies bytes both ways: the client's through
// a `RequestFraming`, so the library only ever reads requests framed as RFC 9112 requires, the library's back
// as they are. A request the framing refuses is answered by the gate (after what the library had already
// sent) and its connection closed; the library sees that connection end.
class FramingGate {
 public:
  struct Hooks {
    // Gives the library its end of a new connection; false when it refused it (it then closed the socket).
    std::function<bool(int socket, const sockaddr* client, socklen_t length)> hand;
    RequestFraming::BodyCap bodyCap;
    // Runs on the gate's thread for every refusal, with the client's address as text.
    std::function<void(const std::string& peer, const FramingRefusal& refusal)> refused;
  };

  // Takes `listening` (a listening socket) and serves it on its own thread, with at most `maxConnections`
  // at once; a connection beyond is closed unanswered.
  FramingGate(int listening, unsigned maxConnections, Hooks hooks);
  // Closes every connection still open.
  ~FramingGate();
  FramingGate(const FramingGate&) = delete;
  FramingGate& operator=(const FramingGate&) = delete;

  // Closes the listening socket; returns once no new connection can be accepted.
  void stopAccepting();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http_server
