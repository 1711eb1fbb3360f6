#include "platform/http_server/framing_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/json.h"
#include "platform/foundation/unique_fd.h"

namespace platform::http_server {
namespace {

// Bytes held per direction of a connection before the gate stops reading that side: the client (or the
// library) then waits on its own socket, as it would without the gate.
constexpr std::size_t kRelayBuffer = 64 * 1024;
// After running out of descriptors, how long the gate waits before it accepts again (the connection waits in
// the backlog meanwhile instead of the thread spinning on it).
constexpr int kAcceptPauseMs = 100;
// After its last answer, a connection's unread bytes are read and dropped (for up to this long and this
// many) before it closes: closing with bytes unread resets it, and a reset can destroy the answer before the
// client reads it.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr std::size_t kDrainBytes = 256 * 1024;

std::string peerText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, host, sizeof host);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, host, sizeof host);
  else
    return "unix";
  return host;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Bad Request";
  }
}

// The gate's answer, shaped as the server's own refusals are.
std::string refusalAnswer(const FramingRefusal& refusal) {
  const std::string body =
      Json{{"error", refusal.message}, {"key", refusal.status == 413 ? "body" : "framing"}}.dump(
          -1, ' ', false, Json::error_handler_t::replace) +
      "\n";
  return "HTTP/1.1 " + std::to_string(refusal.status) + " " + reasonPhrase(refusal.status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

struct FramingGate::Impl {
  struct Relay;
  // What an epoll event names: one side of one relay, the listening socket or the wake-up.
  struct Endpoint {
    Relay* relay = nullptr;
    bool client = false;
    std::uint32_t events = 0;
  };
  struct Relay {
    explicit Relay(RequestFraming::BodyCap cap) : framing(std::move(cap)) {}
    UniqueFd client;
    UniqueFd library;
    std::string peer;
    RequestFraming framing;
    std::string up;    // checked bytes for the library
    std::string down;  // the library's bytes for the client
    bool clientEnded = false;
    bool upShut = false;
    bool refused = false;
    bool answered = false;     // the library has sent the client something
    bool libraryDeaf = false;  // the library reads no more (it answered early and closed)
    bool closed = false;
    bool draining = false;
    std::size_t drained = 0;
    std::chrono::steady_clock::time_point drainUntil;
    Endpoint clientEnd;
    Endpoint libraryEnd;
    std::list<Relay>::iterator self;
  };

  UniqueFd listening;
  unsigned maxConnections = 0;
  Hooks hooks;
  UniqueFd epoll;
  UniqueFd wake;
  Endpoint listenTag;
  Endpoint wakeTag;
  std::list<Relay> relays;
  std::vector<Relay*> toClose;
  std::vector<Relay*> draining;
  std::chrono::steady_clock::time_point acceptPausedUntil{};

  std::mutex mutex;
  std::condition_variable changed;
  bool stopAcceptingAsked = false;
  bool acceptStopped = false;
  bool ending = false;
  std::thread thread;

  void watch(int fd, Endpoint& endpoint, std::uint32_t events) {
    if (endpoint.events == events) return;
    epoll_event event{};
    event.events = events;
    event.data.ptr = &endpoint;
    ::epoll_ctl(epoll.get(), EPOLL_CTL_MOD, fd, &event);
    endpoint.events = events;
  }

  void add(int fd, Endpoint& endpoint, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = &endpoint;
    ::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, fd, &event);
    endpoint.events = events;
  }

  void run() {
    epoll_event events[64];
    for (;;) {
      int timeout = -1;
      if (acceptPausedUntil != std::chrono::steady_clock::time_point{} || !draining.empty())
        timeout = kAcceptPauseMs;
      const int count = ::epoll_wait(epoll.get(), events, 64, timeout);
      if (acceptPausedUntil != std::chrono::steady_clock::time_point{} &&
          std::chrono::steady_clock::now() >= acceptPausedUntil) {
        acceptPausedUntil = {};
        if (listening) add(listening.get(), listenTag, EPOLLIN);
      }
      for (int i = 0; i < count; ++i) {
        auto* endpoint = static_cast<Endpoint*>(events[i].data.ptr);
        if (endpoint == &wakeTag) {
          std::uint64_t ignored = 0;
          [[maybe_unused]] auto n = ::read(wake.get(), &ignored, sizeof ignored);
          std::lock_guard lock(mutex);
          if (ending) return;
          if (stopAcceptingAsked && listening) {
            ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, listening.get(), nullptr);
            listening.reset();
          }
          acceptStopped = stopAcceptingAsked;
          changed.notify_all();
        } else if (endpoint == &listenTag) {
          acceptAll();
        } else if (!endpoint->relay->closed) {
          Relay& relay = *endpoint->relay;
          if (endpoint->client && relay.clientEnded && !relay.draining &&
              (events[i].events & (EPOLLHUP | EPOLLERR)))
            close(relay);  // nothing more to read and nowhere to write
          else
            pump(relay);
        }
      }
      const auto now = std::chrono::steady_clock::now();
      std::erase_if(draining, [&](Relay* relay) {
        if (!relay->closed && now >= relay->drainUntil) close(*relay);
        return relay->closed;
      });
      for (Relay* relay : toClose) relays.erase(relay->self);
      toClose.clear();
    }
  }

  void acceptAll() {
    for (;;) {
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      UniqueFd client(::accept4(listening.get(), reinterpret_cast<sockaddr*>(&address), &length,
                                SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!client) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, listening.get(), nullptr);
          acceptPausedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAcceptPauseMs);
        }
        return;
      }
      if (relays.size() - toClose.size() >= maxConnections) continue;  // closed unanswered
      int pair[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) continue;
      UniqueFd library(pair[0]);
      if (address.ss_family == AF_INET || address.ss_family == AF_INET6) {
        const int on = 1;
        ::setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      }
      // The library owns its end from here, whether it takes the connection or not.
      if (!hooks.hand(pair[1], reinterpret_cast<sockaddr*>(&address), length)) continue;
      Relay& relay = relays.emplace_back(hooks.bodyCap);
      relay.self = std::prev(relays.end());
      relay.client = std::move(client);
      relay.library = std::move(library);
      relay.peer = peerText(address);
      relay.clientEnd = {&relay, true, 0};
      relay.libraryEnd = {&relay, false, 0};
      add(relay.client.get(), relay.clientEnd, EPOLLIN);
      add(relay.library.get(), relay.libraryEnd, EPOLLIN);
    }
  }

  void close(Relay& relay) {
    if (relay.closed) return;
    relay.closed = true;
    relay.client.reset();  // closing a descriptor takes it out of the epoll set
    relay.library.reset();
    toClose.push_back(&relay);
  }

  void closeLibrary(Relay& relay) {
    relay.library.reset();
    relay.up.clear();
  }

  void refuse(Relay& relay, const FramingRefusal& refusal) {
    relay.refused = true;
    closeLibrary(relay);
    relay.down += refusalAnswer(refusal);
    if (hooks.refused) hooks.refused(relay.peer, refusal);
  }

  // Moves what can move without blocking, in both directions, then listens for what is left.
  void pump(Relay& relay) {
    char buffer[16 * 1024];
    if (relay.draining) return drain(relay);
    for (bool moved = true; moved;) {
      moved = false;
      if (!relay.clientEnded && !relay.refused && relay.up.size() < kRelayBuffer) {
        const ssize_t n = ::recv(relay.client.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
          moved = true;
          if (auto read = relay.framing.read({buffer, static_cast<std::size_t>(n)}, relay.up); !read)
            refuse(relay, read.error());
        } else if (n == 0) {
          moved = true;
          relay.clientEnded = true;
        } else if (errno != EAGAIN && errno != EINTR) {
          return close(relay);
        }
      }
      if (relay.libraryDeaf) relay.up.clear();
      if (relay.library && !relay.up.empty()) {
        const ssize_t n = ::send(relay.library.get(), relay.up.data(), relay.up.size(), MSG_NOSIGNAL);
        if (n > 0) {
          moved = true;
          relay.up.erase(0, static_cast<std::size_t>(n));
        } else if (errno != EAGAIN && errno != EINTR) {
          // The library closed the connection, typically after answering early (413 for a body past the
          // cap). Its answer still waits in the socket and is read below; closing its end here lost it.
          relay.libraryDeaf = true;
          relay.up.clear();
          moved = true;
        }
      }
      if (relay.library && relay.clientEnded && relay.up.empty() && !relay.upShut) {
        ::shutdown(relay.library.get(), SHUT_WR);
        relay.upShut = true;
      }
      if (relay.library && relay.down.size() < kRelayBuffer) {
        const ssize_t n = ::recv(relay.library.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
          moved = true;
          relay.answered = true;
          relay.down.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          moved = true;
          closeLibrary(relay);
        }
      }
      if (!relay.down.empty()) {
        const ssize_t n = ::send(relay.client.get(), relay.down.data(), relay.down.size(), MSG_NOSIGNAL);
        if (n > 0) {
          moved = true;
          relay.down.erase(0, static_cast<std::size_t>(n));
        } else if (errno != EAGAIN && errno != EINTR) {
          return close(relay);
        }
      }
      if (!relay.library && relay.down.empty()) {
        // The library is done with this connection, or the gate refused it: the client gets an orderly end.
        // A connection that was never answered (cut by the read timeout) has no answer to keep from a reset,
        // so it is closed at once: its client must not go on sending into a drain.
        ::shutdown(relay.client.get(), SHUT_WR);
        if (relay.clientEnded || (!relay.answered && !relay.refused)) return close(relay);
        relay.draining = true;
        relay.drainUntil = std::chrono::steady_clock::now() + kDrainTime;
        draining.push_back(&relay);
        watch(relay.client.get(), relay.clientEnd, EPOLLIN);
        return drain(relay);
      }
    }
    std::uint32_t clientEvents = 0;
    if (!relay.clientEnded && !relay.refused && relay.up.size() < kRelayBuffer) clientEvents |= EPOLLIN;
    if (!relay.down.empty()) clientEvents |= EPOLLOUT;
    watch(relay.client.get(), relay.clientEnd, clientEvents);
    if (relay.library) {
      std::uint32_t libraryEvents = 0;
      if (relay.down.size() < kRelayBuffer) libraryEvents |= EPOLLIN;
      if (!relay.up.empty()) libraryEvents |= EPOLLOUT;
      watch(relay.library.get(), relay.libraryEnd, libraryEvents);
    }
  }

  void drain(Relay& relay) {
    char buffer[16 * 1024];
    for (;;) {
      const ssize_t n = ::recv(relay.client.get(), buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      if (n <= 0) return close(relay);
      relay.drained += static_cast<std::size_t>(n);
      if (relay.drained > kDrainBytes) return close(relay);
    }
  }

  void signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake.get(), &one, sizeof one);
  }
};

FramingGate::FramingGate(int listening, unsigned maxConnections, Hooks hooks)
    : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.listening = UniqueFd(listening);
  impl.maxConnections = maxConnections;
  impl.hooks = std::move(hooks);
  impl.epoll = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
  impl.wake = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  ::fcntl(listening, F_SETFL, ::fcntl(listening, F_GETFL) | O_NONBLOCK);
  impl.add(impl.wake.get(), impl.wakeTag, EPOLLIN);
  impl.add(impl.listening.get(), impl.listenTag, EPOLLIN);
  impl.thread = std::thread([&impl] { impl.run(); });
}

FramingGate::~FramingGate() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->ending = true;
  }
  impl_->signal();
  impl_->thread.join();
}

void FramingGate::stopAccepting() {
  std::unique_lock lock(impl_->mutex);
  impl_->stopAcceptingAsked = true;
  impl_->signal();
  impl_->changed.wait(lock, [this] { return impl_->acceptStopped; });
}

}  // namespace platform::http_server
