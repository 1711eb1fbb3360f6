/*
 * Serves HTTP/2 over TLS on one thread that polls the listening socket, a wake pipe and the open
 * connections. Bytes that arrive pass through OpenSSL into nghttp2, whose callbacks build a Stream
 * per request; the frame that ends a request calls the handler at once, and the response is queued
 * in the session, gathered in pending and written as the socket allows. Handlers therefore run one
 * at a time, and a slow one holds up all connections. start launches the loop; stop wakes it,
 * joins it and closes what is left.
 */
#include "platform/apns_gateway/h2_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nghttp2/nghttp2.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <string_view>
#include <thread>

namespace platform::apns_gateway {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes of nghttp2's output gathered before one TLS record write.
constexpr std::size_t kWriteBatchBytes = 64 * 1024;
// RFC 7541's size of a header field: name, value and 32 bytes of overhead.
constexpr std::size_t kHeaderFieldOverhead = 32;

// One request and its response, from onBeginHeaders to onStreamClosed. The response body has to
// live here because nghttp2 asks for it piece by piece after respond has returned.
struct Stream {
  H2Request request;
  std::size_t headerBytes = 0;
  std::string responseBody;
  std::size_t responseSent = 0;
};

// Owns the socket, the TLS state and the session. It cannot be copied, and must stay at one
// address, because the session keeps a pointer to it as callback data.
struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  nghttp2_session* session = nullptr;
  // Limits and handler are borrowed from the server's Impl, which outlives its connections.
  const H2Limits* limits = nullptr;
  const H2Server::Handler* handler = nullptr;
  std::uint64_t number = 0;
  bool handshaken = false;
  bool wantsWrite = false;  // the TLS layer waits for the socket to take bytes
  std::string pending;      // nghttp2's output not yet taken by the TLS layer
  // opened is measured against the handshake timeout, lastActivity against the idle timeout, and
  // frameWindowStart begins the current second of onBeginFrame's count.
  Clock::time_point opened, lastActivity, frameWindowStart;
  unsigned framesInWindow = 0;
  std::map<std::int32_t, std::unique_ptr<Stream>> streams;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (session) nghttp2_session_del(session);
    if (ssl) SSL_free(ssl);
    // SSL_set_fd leaves the descriptor with its caller, so SSL_free does not close it and it is
    // closed here.
    if (fd >= 0) ::close(fd);
  }

  Stream* stream(std::int32_t id) {
    const auto found = streams.find(id);
    return found == streams.end() ? nullptr : found->second.get();
  }
};

// The user pointer is the one startSession hands to nghttp2_session_server_new2.
Connection& connectionOf(void* user) { return *static_cast<Connection*>(user); }

// Frames that move no request forward: everything but HEADERS and DATA, and DATA that carries nothing and
// ends nothing (the empty-frames flood). Requests are bounded by the stream cap; these only by a rate.
bool isControlFrame(const nghttp2_frame_hd& frame) {
  if (frame.type == NGHTTP2_HEADERS) return false;
  if (frame.type == NGHTTP2_DATA) return frame.length == 0 && (frame.flags & NGHTTP2_FLAG_END_STREAM) == 0;
  return true;
}

int onBeginFrame(nghttp2_session*, const nghttp2_frame_hd* frame, void* user) {
  if (!isControlFrame(*frame)) return 0;
  Connection& connection = connectionOf(user);
  const auto now = Clock::now();
  // The count restarts with the first control frame that comes a second or more after the window
  // began; no timer is involved.
  if (now - connection.frameWindowStart >= std::chrono::seconds(1)) {
    connection.frameWindowStart = now;
    connection.framesInWindow = 0;
  }
  // A client past the rate is flooding (PING, SETTINGS, PRIORITY, WINDOW_UPDATE, empty DATA): it ends.
  return ++connection.framesInWindow > connection.limits->maxControlFramesPerSecond
             ? NGHTTP2_ERR_CALLBACK_FAILURE
             : 0;
}

int onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* user) {
  // Only the header block that opens a request makes a Stream. Trailers arrive under another
  // category and must not replace the Stream that already holds the body; onHeader appends their
  // fields to the same request.
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
  Connection& connection = connectionOf(user);
  auto stream = std::make_unique<Stream>();
  stream->request.connection = connection.number;
  connection.streams[frame->hd.stream_id] = std::move(stream);
  return 0;
}

int onHeader(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t nameLength,
             const std::uint8_t* value, std::size_t valueLength, std::uint8_t, void* user) {
  Connection& connection = connectionOf(user);
  Stream* stream = connection.stream(frame->hd.stream_id);
  if (!stream) return 0;
  // Counted as the client must count it: ":method" with "POST" is 7 + 4 + 32 = 43 bytes. The sum
  // runs over the whole stream, trailers included.
  stream->headerBytes += nameLength + valueLength + kHeaderFieldOverhead;
  // Past the header list we announced the client is not one that read our SETTINGS (or decodes a bomb).
  if (stream->headerBytes > connection.limits->maxHeaderListBytes) return NGHTTP2_ERR_CALLBACK_FAILURE;
  const std::string_view key(reinterpret_cast<const char*>(name), nameLength);
  std::string text(reinterpret_cast<const char*>(value), valueLength);
  if (key == ":method") {
    stream->request.method = std::move(text);
  } else if (key == ":path") {
    stream->request.path = std::move(text);
  } else if (!key.starts_with(':')) {
    // Other pseudo-headers, such as :scheme and :authority, are dropped. Regular fields keep their
    // order and their duplicates.
    stream->request.headers.emplace_back(std::string(key), std::move(text));
  }
  return 0;
}

int onDataChunk(nghttp2_session*, std::uint8_t, std::int32_t streamId, const std::uint8_t* data,
                std::size_t length, void* user) {
  Connection& connection = connectionOf(user);
  Stream* stream = connection.stream(streamId);
  if (!stream) return 0;
  // bodyBytes counts all that was sent while body stops at the limit, so the handler can tell a
  // cut body by comparing the two. With a limit of 4096 and 4000 bytes held, a chunk of 500 adds
  // 96 to body and leaves bodyBytes at 4500.
  stream->request.bodyBytes += length;
  const std::size_t room = connection.limits->maxBodyBytes -
                           std::min(connection.limits->maxBodyBytes, stream->request.body.size());
  stream->request.body.append(reinterpret_cast<const char*>(data), std::min(room, length));
  return 0;
}

ssize_t readResponseBody(nghttp2_session*, std::int32_t streamId, std::uint8_t* buffer, std::size_t length,
                         std::uint32_t* flags, nghttp2_data_source*, void* user) {
  Stream* stream = connectionOf(user).stream(streamId);
  if (!stream) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
  // With a body of 20,000 bytes and room for 16,384, the first call copies 16,384; the second
  // copies the other 3,616 and sets the EOF flag, which lets nghttp2 end the stream.
  const std::size_t count = std::min(length, stream->responseBody.size() - stream->responseSent);
  std::copy_n(stream->responseBody.data() + stream->responseSent, count, buffer);
  stream->responseSent += count;
  if (stream->responseSent == stream->responseBody.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(count);
}

// The result only points into the two strings, which must stay alive and unmoved until nghttp2 has
// copied them. The const_casts are there for nghttp2's field type; the bytes are not written to.
nghttp2_nv field(const std::string& name, const std::string& value) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
          NGHTTP2_NV_FLAG_NONE};
}

// Runs the handler on the loop's thread and queues its answer; nothing is sent before writeFrames
// next drains the session. A failed submit ends the whole connection, not just the stream.
int respond(nghttp2_session* session, Connection& connection, std::int32_t streamId, Stream& stream) {
  H2Response response = (*connection.handler)(stream.request);
  std::vector<std::pair<std::string, std::string>> fields = {{":status", std::to_string(response.status)}};
  for (auto& header : response.headers) fields.push_back(std::move(header));
  if (!response.body.empty()) fields.emplace_back("content-length", std::to_string(response.body.size()));
  // Built only once fields is complete: a later emplace_back could move the strings these entries
  // point into.
  std::vector<nghttp2_nv> list;
  for (const auto& [name, value] : fields) list.push_back(field(name, value));
  // The body moves into the stream before the submit, and an empty one is given no provider, so
  // the header frame itself ends the stream.
  stream.responseBody = std::move(response.body);
  nghttp2_data_provider provider{};
  provider.read_callback = readResponseBody;
  // nghttp2 copies the fields; the body is read from the stream as it is sent.
  const int submitted = nghttp2_submit_response(session, streamId, list.data(), list.size(),
                                                stream.responseBody.empty() ? nullptr : &provider);
  return submitted == 0 ? 0 : NGHTTP2_ERR_CALLBACK_FAILURE;
}

// A request without a body ends on its HEADERS frame, one with a body on its last DATA frame.
// nghttp2 reports HEADERS only after the whole header block is decoded, so the fields are complete
// when the handler runs.
int onFrameReceived(nghttp2_session* session, const nghttp2_frame* frame, void* user) {
  const bool requestEnds = (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
                           (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
  if (!requestEnds) return 0;
  Connection& connection = connectionOf(user);
  Stream* stream = connection.stream(frame->hd.stream_id);
  return stream ? respond(session, connection, frame->hd.stream_id, *stream) : 0;
}

int onStreamClosed(nghttp2_session*, std::int32_t streamId, std::uint32_t, void* user) {
  // Also reached when the client resets a stream, so an unsent response body is freed here as
  // well.
  connectionOf(user).streams.erase(streamId);
  return 0;
}

bool startSession(Connection& connection) {
  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_option* option = nullptr;
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return false;
  if (nghttp2_option_new(&option) != 0) {
    nghttp2_session_callbacks_del(callbacks);
    return false;
  }
  nghttp2_session_callbacks_set_on_begin_frame_callback(callbacks, onBeginFrame);
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, onBeginHeaders);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, onHeader);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, onDataChunk);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, onFrameReceived);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, onStreamClosed);
  const H2Limits& limits = *connection.limits;
  nghttp2_option_set_stream_reset_rate_limit(option, limits.resetBurst, limits.resetsPerSecond);
  const int made = nghttp2_session_server_new2(&connection.session, callbacks, &connection, option);
  // The session has taken its own copy of the callbacks and options, so both are freed whether or
  // not it was made.
  nghttp2_option_del(option);
  nghttp2_session_callbacks_del(callbacks);
  if (made != 0) return false;
  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, limits.maxConcurrentStreams},
      {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, limits.maxHeaderListBytes},
  };
  // This only queues the SETTINGS frame, which must be the server's first; the writeFrames call
  // that follows in serveConnection sends it.
  return nghttp2_submit_settings(connection.session, NGHTTP2_FLAG_NONE, settings, std::size(settings)) == 0;
}

// The TLS handshake's next step; false when it failed or the client does not speak h2.
bool continueHandshake(Connection& connection) {
  // SSL_get_error also looks at the thread's error queue, so an entry left by another connection
  // would be taken for a failure of this one.
  ERR_clear_error();
  const int done = SSL_do_handshake(connection.ssl);
  if (done == 1) {
    const unsigned char* protocol = nullptr;
    unsigned length = 0;
    SSL_get0_alpn_selected(connection.ssl, &protocol, &length);
    // A client that offered no ALPN at all never reaches selectH2; it leaves protocol null here
    // and is turned away.
    if (std::string_view(reinterpret_cast<const char*>(protocol), protocol ? length : 0) != "h2")
      return false;
    connection.handshaken = true;
    connection.wantsWrite = false;
    return startSession(connection);
  }
  const int error = SSL_get_error(connection.ssl, done);
  // The handshake may need the socket to become writable; without this flag run would poll for
  // input alone and the handshake would stall.
  connection.wantsWrite = error == SSL_ERROR_WANT_WRITE;
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
}

// Reads until OpenSSL has no more to give. Stopping sooner could leave decrypted bytes inside the
// TLS layer, where poll does not see them, and the request would wait for the client's next
// packet.
bool readFrames(Connection& connection) {
  std::uint8_t buffer[16 * 1024];
  for (;;) {
    ERR_clear_error();
    const int count = SSL_read(connection.ssl, buffer, sizeof buffer);
    if (count > 0) {
      // The callbacks, and through them the request handler, run inside this call. An error they
      // return surfaces here as a negative result and closes the connection.
      if (nghttp2_session_mem_recv(connection.session, buffer, static_cast<std::size_t>(count)) < 0)
        return false;
      continue;
    }
    const int error = SSL_get_error(connection.ssl, count);
    if (error == SSL_ERROR_WANT_READ) return true;
    if (error == SSL_ERROR_WANT_WRITE) {
      connection.wantsWrite = true;
      return true;
    }
    return false;  // closed, reset or a TLS fault
  }
}

// Alternates between filling pending from the session and handing it to TLS, until both are empty
// or the socket takes no more. Unwritten bytes stay in pending for the next wake.
bool writeFrames(Connection& connection) {
  for (;;) {
    while (connection.pending.size() < kWriteBatchBytes) {
      const std::uint8_t* data = nullptr;
      const ssize_t count = nghttp2_session_mem_send(connection.session, &data);
      if (count < 0) return false;
      if (count == 0) break;
      // nghttp2 keeps this data valid only until the next send call, so it is copied. Many small
      // frames also end up in one write this way.
      connection.pending.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count));
    }
    if (connection.pending.empty()) {
      connection.wantsWrite = false;
      return true;
    }
    ERR_clear_error();
    // The size offered is capped while pending may run past the cap by the last piece added. From
    // 70,000 bytes 65,536 are offered; if 16,384 are taken, 53,616 remain and the loop tops them
    // up before the next write.
    const int written = SSL_write(connection.ssl, connection.pending.data(),
                                  static_cast<int>(std::min(connection.pending.size(), kWriteBatchBytes)));
    if (written > 0) {
      connection.pending.erase(0, static_cast<std::size_t>(written));
      continue;
    }
    const int error = SSL_get_error(connection.ssl, written);
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
      // After an incomplete write the same bytes have to be offered again, which holds because
      // pending is only appended to until a write succeeds.
      connection.wantsWrite = true;
      return true;
    }
    return false;
  }
}

// Moves the connection on after its socket woke us; false when it is over.
bool serveConnection(Connection& connection) {
  if (!connection.handshaken) {
    if (!continueHandshake(connection)) return false;
    // Once the handshake is done control falls through to reading: the client's first frames may
    // have come with its last handshake bytes and would not wake poll again.
    if (!connection.handshaken) return true;
  }
  if (!readFrames(connection) || !writeFrames(connection)) return false;
  // nghttp2 wants neither direction once the session has ended, for instance after GOAWAY; the
  // connection still stays until pending is flushed.
  return nghttp2_session_want_read(connection.session) != 0 ||
         nghttp2_session_want_write(connection.session) != 0 || !connection.pending.empty();
}

// The client's list is a run of length-prefixed names. In the 12 bytes of 8 "http/1.1" 2 "h2", the
// first entry moves at from 0 to 9, and 9 + 1 + 2 = 12 still fits, so h2 is chosen. An entry that
// would run past the end stops the search.
int selectH2(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
             unsigned inLength, void*) {
  for (unsigned at = 0; at < inLength;) {
    const unsigned length = in[at];
    if (at + 1 + length > inLength) break;
    if (std::string_view(reinterpret_cast<const char*>(in + at + 1), length) == "h2") {
      *out = in + at + 1;
      *outLength = static_cast<unsigned char>(length);
      return SSL_TLSEXT_ERR_OK;
    }
    at += 1 + length;
  }
  return SSL_TLSEXT_ERR_ALERT_FATAL;  // no_application_protocol: this server speaks h2 alone
}

// Takes the oldest entry off the calling thread's error queue. The queue does not belong to the
// context, so tlsContext can still read it after freeing that.
std::string tlsErrorText() {
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// On success the caller owns the context; each failure after its creation frees it first.
Result<SSL_CTX*, std::string> tlsContext(const TlsFiles& files) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return Failure{tlsErrorText()};
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(context,
                      SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // Partial writes let SSL_write return after one record. The moving-buffer mode is required
  // because pending may be reallocated or shifted between a write and its retry, which OpenSSL
  // otherwise rejects.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                SSL_MODE_RELEASE_BUFFERS);
  // HTTP/2's TLS 1.2 profile: ephemeral key exchange and AEAD ciphers only (RFC 9113, appendix A).
  SSL_CTX_set_cipher_list(context, "ECDHE+AESGCM:ECDHE+CHACHA20");
  if (SSL_CTX_use_certificate_chain_file(context, files.certificateChain.c_str()) != 1) {
    SSL_CTX_free(context);
    return Failure{"--cert \"" + files.certificateChain + "\": " + tlsErrorText()};
  }
  // The certificate is loaded before the key so that the last check can compare the two; a key of
  // another certificate fails at start, not at the first handshake.
  if (SSL_CTX_use_PrivateKey_file(context, files.privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    SSL_CTX_free(context);
    return Failure{"--key \"" + files.privateKey + "\": " + tlsErrorText()};
  }
  SSL_CTX_set_alpn_select_cb(context, selectH2, nullptr);
  return context;
}

}  // namespace

// State of the running server. Between start and the join in stop, the connections belong to the
// loop's thread alone, which is why nothing here is locked.
struct H2Server::Impl {
  H2Limits limits;
  Handler handler;
  ClosedHandler closed;
  std::uint64_t connectionsAccepted = 0;
  SSL_CTX* context = nullptr;
  int listenFd = -1;
  int wake[2] = {-1, -1};
  std::string url;
  std::vector<std::unique_ptr<Connection>> connections;
  std::thread loop;
  bool stopped = false;

  ~Impl() {
    connections.clear();
    for (int fd : {listenFd, wake[0], wake[1]}) {
      if (fd >= 0) ::close(fd);
    }
    SSL_CTX_free(context);
  }

  // Reports the number while the connection still exists, then leaves a null in its slot. run
  // relies on that: the slots must not shift while it walks them.
  void close(std::unique_ptr<Connection>& connection) {
    if (closed) closed(connection->number);
    connection.reset();
  }

  void closeAll() {
    for (auto& connection : connections) close(connection);
    connections.clear();
  }

  void acceptAll() {
    for (;;) {
      const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      // A connection past the limit is accepted and dropped, since one left in the backlog would
      // keep the listening socket ready and make the loop spin. It never got a number, so closed
      // is not called for it.
      if (connections.size() >= limits.maxConnections) {
        ::close(fd);
        continue;
      }
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // fails harmlessly on a Unix socket
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      connection->limits = &limits;
      connection->handler = &handler;
      // Numbers start at 1 and are not reused, unlike descriptors, so state that a handler keeps
      // per connection cannot pass to a later client.
      connection->number = ++connectionsAccepted;
      connection->opened = connection->lastActivity = connection->frameWindowStart = Clock::now();
      connection->ssl = SSL_new(context);
      // Leaving the connection unqueued destroys it, which also closes the socket.
      if (!connection->ssl || SSL_set_fd(connection->ssl, fd) != 1) continue;
      SSL_set_accept_state(connection->ssl);
      connections.push_back(std::move(connection));
    }
  }

  void run() {
    std::vector<pollfd> polled;
    for (;;) {
      polled.assign({{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}});
      for (const auto& connection : connections) {
        // Output readiness is asked for only when something waits for it; an idle socket is nearly
        // always writable and would wake poll without end.
        const bool writes = connection->wantsWrite || !connection->pending.empty();
        polled.push_back({connection->fd, static_cast<short>(POLLIN | (writes ? POLLOUT : 0)), 0});
      }
      // The second's timeout lets handshake and idle timeouts pass on a quiet server.
      if (poll(polled.data(), polled.size(), 1000) < 0 && errno != EINTR) return;
      // The byte in the wake pipe is not read: its arrival is the signal to end.
      if (polled[1].revents != 0) return;
      const auto now = Clock::now();
      for (std::size_t i = 0; i < connections.size(); ++i) {
        Connection& connection = *connections[i];
        bool open = true;
        // The first two polled entries are the listener and the pipe, so connection i sits at i +
        // 2. Errors and hang-ups enter here too, and reading then finds the connection over.
        if (polled[i + 2].revents != 0) {
          connection.lastActivity = now;
          open = serveConnection(connection);
        }
        if (open && !connection.handshaken && now - connection.opened > limits.handshakeTimeout) open = false;
        if (open && now - connection.lastActivity > limits.idleTimeout) open = false;
        if (!open) close(connections[i]);
      }
      // Compacting and accepting both wait until the walk is finished, because either would break
      // the match between connections and polled.
      std::erase(connections, nullptr);
      if (polled[0].revents & POLLIN) acceptAll();
    }
  }
};

H2Server::H2Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
H2Server::~H2Server() { stop(); }

Result<std::unique_ptr<H2Server>, std::string> H2Server::start(const http_server::ListenAddress& address,
                                                               const TlsFiles& tls, H2Limits limits,
                                                               Handler handle, ClosedHandler closed) {
  // A client that goes away while we write would otherwise end the process: the TLS layer writes with
  // write(2).
  std::signal(SIGPIPE, SIG_IGN);
  auto impl = std::make_unique<Impl>();
  impl->limits = limits;
  impl->handler = std::move(handle);
  impl->closed = std::move(closed);
  // From here a failure may simply return: Impl's destructor releases whatever has been stored in
  // it so far.
  auto context = tlsContext(tls);
  if (!context) return Failure{context.error()};
  impl->context = *context;
  auto socket = http_server::listenOn(address, 1024);
  if (!socket) return Failure{socket.error()};
  impl->listenFd = socket->fd;
  impl->url = socket->url.starts_with("http://") ? "https://" + socket->url.substr(7) : socket->url;
  // acceptAll calls accept until it fails, so a blocking listener would hang the loop after the
  // last waiting client.
  if (fcntl(impl->listenFd, F_SETFL, fcntl(impl->listenFd, F_GETFL) | O_NONBLOCK) != 0 ||
      pipe2(impl->wake, O_CLOEXEC) != 0)
    return Failure{std::string("cannot set up the listening socket: ") + std::strerror(errno)};
  Impl* running = impl.get();
  // The thread starts last, when no failure can follow. It uses the Impl by address, which stays
  // the same when the unique_ptr moves into the H2Server.
  impl->loop = std::thread([running] { running->run(); });
  return std::unique_ptr<H2Server>(new H2Server(std::move(impl)));
}

const std::string& H2Server::url() const { return impl_->url; }

// A second call does nothing, so the destructor may follow an explicit stop. It must not be called
// from a handler, which runs on the very thread joined here.
void H2Server::stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  const char byte = 0;
  [[maybe_unused]] const ssize_t woken =
      write(impl_->wake[1], &byte, 1);  // a pipe of one byte cannot be full
  if (impl_->loop.joinable()) impl_->loop.join();
  // The join comes first, so these closed callbacks, made on the caller's thread, cannot overlap
  // with the loop's.
  impl_->closeAll();
}

std::string h2LibraryVersions() {
  // Both calls report the libraries loaded at run time, not the headers compiled against. A
  // minimum version of 0 keeps nghttp2_version from returning null.
  return std::string("nghttp2 ") + nghttp2_version(0)->version_str + ", " + OpenSSL_version(OPENSSL_VERSION);
}

}  // namespace platform::apns_gateway
