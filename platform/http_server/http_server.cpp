#include "platform/http_server/http_server.h"

#include <malloc.h>
#include <microhttpd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "platform/foundation/json.h"
#include "platform/http_server/access_log.h"
#include "platform/http_server/connection_sweep.h"
#include "platform/http_server/deadline_watch.h"
#include "platform/http_server/exchange.h"
#include "platform/http_server/framing_gate.h"
#include "platform/http_server/header_framing.h"
#include "platform/http_server/http_metrics.h"
#include "platform/http_server/process_metrics.h"
#include "platform/http_server/request_head.h"
#include "platform/http_server/worker_pool.h"

namespace platform::http_server {
namespace {

// An answer this large gives its memory back to the system when it is freed: the pictures of a long
// transition would otherwise stay in the allocator's free lists (RSS measured at 85-145 MB after 30 such).
constexpr std::size_t kTrimAfterBytes = 1 << 20;
// Bytes of an over-cap body read and thrown away before the connection is cut: enough for a client that sent
// a little too much to get its 413, too little to let one stream without end.
constexpr std::size_t kDiscardLimit = 1 << 20;
// The network thread's memory per connection: the read buffer, the headers and the write buffer. Above the
// header cap so that our own 431 answers first.
constexpr std::size_t kConnectionMemory = 64 * 1024;

}  // namespace

std::optional<std::string> Request::queryValue(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

Response Response::error(int status, const std::string& message, const std::string& key) {
  Response response;
  response.status = status;
  response.body = jsonText(Json{{"error", message}, {"key", key}}) + "\n";
  return response;
}

struct Server::Impl {
  ServerLimits limits;
  Classifier classify;
  Handler handle;
  HttpMetrics metrics;
  ListeningSocket socket;
  std::string unixPath;
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<DeadlineWatch> watch;
  std::unique_ptr<ConnectionSweep> sweep;
  MHD_Daemon* daemon = nullptr;
  std::unique_ptr<FramingGate> gate;
  std::atomic<bool> stopping{false};
  bool stopped = false;
  std::mutex flightMutex;
  std::condition_variable flightChanged;
  int inFlight = 0;

  explicit Impl(std::string prefix) : metrics(std::move(prefix)) {}

  // An answer's bytes, handed to the library without a copy and counted until it frees them.
  struct OwnedBody {
    std::string bytes;
    Impl* server;
  };

  static void freeBody(void* cls) {
    std::unique_ptr<OwnedBody> body(static_cast<OwnedBody*>(cls));
    const std::size_t size = body->bytes.size();
    body->server->metrics.answerGone(size);
    body.reset();
    if (size >= kTrimAfterBytes) malloc_trim(0);
  }

  MHD_Result send(Exchange& exchange, Response response) {
    if (exchange.tracked) sweep->set(exchange.tracked, ConnectionSweep::Phase::answering);
    exchange.sentStatus = response.status;
    exchange.sentBytes = response.body.size();
    exchange.logFields = std::move(response.logFields);
    auto* body = new OwnedBody{std::move(response.body), this};
    metrics.answerQueued(exchange.sentBytes);
    MHD_Response* out = MHD_create_response_from_buffer_with_free_callback_cls(
        body->bytes.size(), body->bytes.data(), &Impl::freeBody, body);
    if (!out) {
      freeBody(body);
      return MHD_NO;
    }
    if (!response.contentType.empty())  // a 304 has no body to type
      MHD_add_response_header(out, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    for (const auto& [name, value] : response.headers)
      MHD_add_response_header(out, name.c_str(), value.c_str());
    // A stopping server asks its clients not to send more on this connection.
    if (stopping) MHD_add_response_header(out, MHD_HTTP_HEADER_CONNECTION, "close");
    // Counted as the answer is queued, so a client that reads the metrics after its answer sees it counted.
    metrics.answered(exchange.route.label, response.status,
                     std::chrono::duration<double>(Clock::now() - exchange.started).count());
    const MHD_Result result =
        MHD_queue_response(exchange.connection, static_cast<unsigned>(response.status), out);
    MHD_destroy_response(out);
    return result;
  }

  MHD_Result refuse(Exchange& exchange, const std::string& reason, int status, const std::string& message,
                    const std::string& key) {
    metrics.rejected(reason);
    {
      std::lock_guard lock(exchange.mutex);
      exchange.answer = Response::error(status, message, key);
    }
    return send(exchange, *exchange.answer);
  }

  MHD_Result begin(MHD_Connection* connection, const char* url, const char* method, void** state) {
    auto exchange = std::make_shared<Exchange>();
    exchange->connection = connection;
    if (const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
      exchange->tracked = static_cast<ConnectionSweep::Connection*>(info->socket_context);
    if (exchange->tracked) sweep->set(exchange->tracked, ConnectionSweep::Phase::reading);
    exchange->started = Clock::now();
    exchange->request.method = method;
    exchange->request.path = url;
    exchange->peer = peerOf(connection);
    *state = new std::shared_ptr<Exchange>(exchange);
    {
      std::lock_guard lock(flightMutex);
      ++inFlight;
    }
    metrics.started();

    const HeadSizes sizes = readHead(connection, exchange->peer, limits.trustedProxies, exchange->request);
    exchange->route = classify(exchange->request.method, exchange->request.path);

    if (sizes.urlBytes > limits.maxUrlBytes) {
      return refuse(*exchange, "uri_too_long", 414,
                    "the URL is longer than " + std::to_string(limits.maxUrlBytes) + " bytes", "url");
    }
    if (sizes.headerBytes > limits.maxHeaderBytes) {
      return refuse(*exchange, "headers_too_large", 431,
                    "the headers hold more than " + std::to_string(limits.maxHeaderBytes) + " bytes",
                    "headers");
    }
    if (auto framing = checkFraming(connection); !framing) {
      metrics.rejected("bad_framing");
      Response response = Response::error(400, framing.error(), "headers");
      response.headers.emplace_back(MHD_HTTP_HEADER_CONNECTION, "close");
      {
        std::lock_guard lock(exchange->mutex);
        exchange->answer = response;
      }
      return send(*exchange, std::move(response));
    }
    if (const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length")) {
      char* end = nullptr;
      const unsigned long long declared = std::strtoull(length, &end, 10);
      if (declared > exchange->route.maxBodyBytes) return bodyTooLarge(*exchange);
    }
    return MHD_YES;
  }

  MHD_Result bodyTooLarge(Exchange& exchange) {
    return refuse(exchange, "too_large", 413,
                  "the body is larger than " + std::to_string(exchange.route.maxBodyBytes) + " bytes",
                  "body");
  }

  MHD_Result receive(Exchange& exchange, const char* data, std::size_t* size) {
    if (!exchange.tooLarge && exchange.request.body.size() + *size <= exchange.route.maxBodyBytes) {
      exchange.request.body.append(data, *size);
    } else {
      exchange.tooLarge = true;
      exchange.discarded += *size;
      if (exchange.discarded > kDiscardLimit) {
        metrics.rejected("too_large");
        exchange.cutBecause = "body too large";
        return MHD_NO;
      }
    }
    *size = 0;
    return MHD_YES;
  }

  MHD_Result dispatch(const std::shared_ptr<Exchange>& exchange) {
    exchange->dispatched = true;
    if (exchange->tooLarge) return bodyTooLarge(*exchange);
    if (!exchange->route.onWorker) {
      Response response = handle(exchange->request);
      {
        std::lock_guard lock(exchange->mutex);
        exchange->answer = response;
      }
      return send(*exchange, response);
    }
    if (stopping) return refuse(*exchange, "shutting_down", 503, "the server is shutting down", "server");
    // Answers their clients do not read stay in memory: past the bound no new work starts.
    if (metrics.answerBytesWaiting() > limits.maxWaitingAnswerBytes) {
      return refuse(*exchange, "answers_waiting", 503, "too many answers wait for their clients to read them",
                    "server");
    }
    exchange->deadline = exchange->started + limits.deadline;
    exchange->request.deadline = exchange->deadline;
    WorkerPool::Posted posted = WorkerPool::Posted::queueFull;
    {
      // Suspended under the exchange's lock: a worker that finishes at once waits for the suspension before
      // it resumes the connection.
      std::lock_guard lock(exchange->mutex);
      posted = pool->tryPost(exchange->request.client, [this, exchange] {
        if (Clock::now() >= exchange->deadline) return;  // answered 504 already, or about to be
        Response response = handle(exchange->request);
        // Done past the deadline (a handler that stopped at it has no whole answer): the watch answers 504.
        if (Clock::now() >= exchange->deadline) return;
        if (complete(*exchange, std::move(response))) watch->forget(*exchange);
      });
      if (posted == WorkerPool::Posted::queued) {
        MHD_suspend_connection(exchange->connection);
        exchange->suspended = true;
      } else if (posted == WorkerPool::Posted::clientQueueFull) {
        exchange->answer = Response::error(
            503, "this client's share of the queue is full; others are still served", "client");
      } else {
        exchange->answer = Response::error(503, "every worker is busy and the queue is full", "queue");
      }
    }
    if (posted != WorkerPool::Posted::queued) {
      metrics.rejected(posted == WorkerPool::Posted::clientQueueFull ? "client_share" : "queue_full");
      return send(*exchange, *exchange->answer);
    }
    watch->watch(exchange);
    return MHD_YES;
  }

  MHD_Result onRequest(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                       std::size_t* uploadSize, void** state) {
    if (*state == nullptr) return begin(connection, url, method, state);
    const auto& exchange = *static_cast<std::shared_ptr<Exchange>*>(*state);
    if (*uploadSize != 0) return receive(*exchange, upload, uploadSize);
    if (!exchange->dispatched) return dispatch(exchange);
    // Resumed: the answer is there. Its body moves on to the library: no second copy of a large answer.
    std::optional<Response> answer;
    {
      std::lock_guard lock(exchange->mutex);
      if (exchange->answer) {
        answer = Response{exchange->answer->status, exchange->answer->contentType,
                          std::move(exchange->answer->body), exchange->answer->headers,
                          exchange->answer->logFields};
      }
    }
    return answer ? send(*exchange, std::move(*answer)) : MHD_YES;
  }

  void onCompleted(void** state, MHD_RequestTerminationCode reason) {
    if (*state == nullptr) return;
    std::unique_ptr<std::shared_ptr<Exchange>> box(static_cast<std::shared_ptr<Exchange>*>(*state));
    *state = nullptr;
    Exchange& exchange = **box;
    const double seconds = std::chrono::duration<double>(Clock::now() - exchange.started).count();
    metrics.ended();
    Json line = {{"time", utcNow()},
                 {"peer", exchange.peer},
                 {"method", exchange.request.method},
                 {"path", exchange.request.path},
                 {"route", exchange.route.label},
                 {"status", exchange.sentStatus},
                 {"bytes", exchange.sentBytes},
                 {"ms", std::round(seconds * 1e5) / 100}};
    if (exchange.tracked && sweep->wasCut(exchange.tracked)) exchange.cutBecause = "read timeout";
    if (!exchange.cutBecause.empty())
      line["closed"] = exchange.cutBecause;
    else if (reason != MHD_REQUEST_TERMINATED_COMPLETED_OK)
      line["closed"] = terminationText(reason);
    if (exchange.request.client != exchange.peer) line["client"] = exchange.request.client;
    for (const auto& [name, value] : exchange.logFields) line[name] = value;
    if (reason == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED) metrics.connectionCut("idle_timeout");
    logLine(line);
    if (exchange.tracked) sweep->answered(exchange.tracked);
    {
      std::lock_guard lock(flightMutex);
      --inFlight;
    }
    flightChanged.notify_all();
  }

  static const char* terminationText(MHD_RequestTerminationCode reason) {
    switch (reason) {
      case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED:
        return "idle timeout";
      case MHD_REQUEST_TERMINATED_CLIENT_ABORT:
        return "client closed";
      case MHD_REQUEST_TERMINATED_READ_ERROR:
        return "read error";
      case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN:
        return "server stopped";
      default:
        return "error";
    }
  }

  bool waitForFlight(std::chrono::milliseconds timeout) {
    std::unique_lock lock(flightMutex);
    return flightChanged.wait_for(lock, timeout, [this] { return inFlight == 0; });
  }
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

const std::string& Server::url() const { return impl_->socket.url; }

std::string Server::metricsText() const {
  // The queue belongs to the pool, so its depth is read here rather than counted twice.
  const std::size_t queued = impl_->pool ? impl_->pool->queued() : 0;
  return impl_->metrics.text() + impl_->metrics.queuedText(queued) + processMetricsText();
}

Result<std::unique_ptr<Server>, std::string> Server::start(const ListenAddress& address, ServerLimits limits,
                                                           Classifier classify, Handler handle,
                                                           std::function<void()> warmUp,
                                                           std::string metricsPrefix) {
  auto impl = std::make_unique<Impl>(std::move(metricsPrefix));
  impl->limits = limits;
  impl->classify = std::move(classify);
  // A handler that throws (a text no face can measure, memory running out) answers 500 for its own request;
  // the exception must not reach a worker thread, where it would end the whole service.
  impl->handle = [handle = std::move(handle)](const Request& request) -> Response {
    try {
      return handle(request);
    } catch (const std::exception& error) {
      return Response::error(500, std::string("the request failed: ") + error.what(), "internal");
    }
  };
  auto socket = listenOn(address, 128);
  if (!socket) return Failure{socket.error()};
  impl->socket = *socket;
  if (address.kind == ListenAddress::Kind::unixSocket) impl->unixPath = address.path;
  impl->pool =
      std::make_unique<WorkerPool>(limits.workers, limits.queueCapacity, std::move(warmUp),
                                   WorkerShares{limits.maxWorkersPerClient, limits.maxQueuedPerClient});
  impl->pool->waitUntilWarm();
  Impl* raw = impl.get();
  impl->watch = std::make_unique<DeadlineWatch>([raw] { raw->metrics.rejected("deadline"); });
  impl->sweep = std::make_unique<ConnectionSweep>(limits.readTimeout, [raw](bool requestBegun) {
    raw->metrics.connectionCut(requestBegun ? "slow_request" : "no_request");
  });

  const MHD_AccessHandlerCallback onRequest = [](void* cls, MHD_Connection* connection, const char* url,
                                                 const char* method, const char*, const char* upload,
                                                 std::size_t* uploadSize, void** state) {
    return static_cast<Impl*>(cls)->onRequest(connection, url, method, upload, uploadSize, state);
  };
  const MHD_RequestCompletedCallback onCompleted = [](void* cls, MHD_Connection*, void** state,
                                                      MHD_RequestTerminationCode reason) {
    static_cast<Impl*>(cls)->onCompleted(state, reason);
  };
  const MHD_NotifyConnectionCallback onConnection = [](void* cls, MHD_Connection* connection,
                                                       void** socketContext,
                                                       MHD_ConnectionNotificationCode code) {
    ConnectionSweep& sweep = *static_cast<Impl*>(cls)->sweep;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      *socketContext = info ? sweep.opened(info->connect_fd) : nullptr;
    } else if (*socketContext) {
      sweep.closed(static_cast<ConnectionSweep::Connection*>(*socketContext));
      *socketContext = nullptr;
    }
  };
  const MHD_LogCallback onLog = [](void*, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string message(text);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    // The library is handed the gate's local socket under the client's TCP address, so it tries TCP's
    // options on it; the gate sets them on the client's own socket.
    if (message.starts_with("Setting TCP_") || message.starts_with("Failed to push the data")) return;
    logLine({{"time", utcNow()}, {"server", message}});
  };
  // No listening socket of its own: the gate below hands it each connection.
  const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                         MHD_USE_ERROR_LOG | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC;
  impl->daemon =
      MHD_start_daemon(flags, 0, nullptr, nullptr,  //
                       onRequest, raw,              //
                       // The logger first: MHD's own messages before it would go to stderr in its format.
                       MHD_OPTION_EXTERNAL_LOGGER, onLog, nullptr,                          //
                       MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections,                  //
                       MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.maxConnectionsPerClient,  //
                       MHD_OPTION_NOTIFY_CONNECTION, onConnection, raw,                     //
                       MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds,            //
                       MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,               //
                       MHD_OPTION_NOTIFY_COMPLETED, onCompleted, raw,                       //
                       MHD_OPTION_END);
  if (!impl->daemon) {
    ::close(impl->socket.fd);
    return Failure{std::string("the HTTP server did not start")};
  }
  // Every connection comes through the gate, which takes the listening socket: the library parses only
  // requests the gate has found well framed.
  FramingGate::Hooks hooks;
  hooks.hand = [raw](int connection, const sockaddr* client, socklen_t length) {
    return MHD_add_connection(raw->daemon, connection, client, length) == MHD_YES;
  };
  hooks.bodyCap = [raw](std::string_view method, std::string_view path) {
    return raw->classify(method, path).maxBodyBytes;
  };
  hooks.refused = [raw](const std::string& peer, const FramingRefusal& refusal) {
    raw->metrics.rejected(refusal.status == 413   ? "too_large"
                          : refusal.status == 431 ? "headers_too_large"
                                                  : "bad_framing");
    logLine({{"time", utcNow()}, {"peer", peer}, {"status", refusal.status}, {"closed", refusal.message}});
  };
  impl->gate = std::make_unique<FramingGate>(impl->socket.fd, limits.maxConnections, std::move(hooks));
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

void Server::stop() {
  Impl& impl = *impl_;
  if (impl.stopped) return;
  impl.stopped = true;
  impl.stopping = true;
  // No new connections; the ones open finish what they asked.
  impl.gate->stopAccepting();
  if (!impl.unixPath.empty()) ::unlink(impl.unixPath.c_str());
  if (!impl.waitForFlight(impl.limits.drainTimeout)) {
    // Past the drain timeout: every request still waiting gets 503, so that no connection stays suspended
    // (stopping the daemon with one is not allowed), and the answers get a moment to leave.
    impl.watch->answerAll(Response::error(503, "the server is shutting down", "server"));
    impl.waitForFlight(std::chrono::milliseconds(1000));
  }
  MHD_stop_daemon(impl.daemon);
  impl.gate.reset();
  // Workers first: one that has just answered still tells the deadline watch.
  impl.pool.reset();
  impl.watch.reset();
  impl.sweep.reset();
}

}  // namespace platform::http_server
