#include "render_service/serve_command.h"

#include <malloc.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/foundation/device.h"
#include "platform/foundation/exit_status.h"
#include "platform/foundation/json.h"
#include "platform/foundation/network_address.h"
#include "platform/foundation/result.h"
#include "platform/foundation/trusted_roots.h"
#include "platform/foundation/url.h"
#include "platform/foundation/usable_cpus.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/render_commands.h"
#include "platform/host_serve/content_fingerprint.h"
#include "platform/http_server/client_address.h"
#include "platform/http_server/http_server.h"
#include "platform/ui/bundle.h"
#include "platform/ui/font_presence.h"
#include "platform/ui/remote_image.h"
#include "render_service/render_service.h"

namespace render_service {
namespace {

struct ServeOptions {
  std::string listen = "127.0.0.1:8080";
  std::string socketMode = "0600";
  unsigned workers = 0;  // none given: defaultWorkers()
  std::size_t queue = 64;
  double deadlineSeconds = 10;
  double readTimeoutSeconds = 10;
  unsigned idleTimeoutSeconds = 30;
  double drainSeconds = 10;
  std::string resources;
  std::vector<std::string> allowedCoverHosts;
  std::size_t coverCacheMegabytes = 32;
  std::string signingKeyFile;
  std::size_t answerCacheMegabytes = 32;
  std::string caFile;
  std::string coverProxy;
  unsigned maxConnections = 4096;
  unsigned maxConnectionsPerClient = 128;
  unsigned maxWorkersPerClient = 0;
  std::size_t maxQueuedPerClient = 0;
  std::vector<std::string> trustedProxies;
  std::size_t waitingAnswersMegabytes = 64;
};

// The one instance that parsing writes and runServe reads, built on first use.
ServeOptions& serveOptions() {
  static ServeOptions options;
  return options;
}

// Fractions of a millisecond are cut off: 2.5 gives 2500, and 0.0015 gives 1.
std::chrono::milliseconds milliseconds(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// What the service holds whatever its workers (bench/serve_memory.sh, mixed requests in every language):
// about 21 MB of its own with the first worker and 60 MB of font files in the page cache, rounded up, beside
// the two caches at their bounds; and what each further worker adds (8.7 MB measured: its fonts, text
// layouts and fallback chain; and about 7 MB more since each worker draws with font faces of its own,
// measured on the dev build as 13 MB a worker before and 20 MB after).
constexpr std::uint64_t kServiceBytes = 96ull << 20;
constexpr std::uint64_t kWorkerBytes = 16ull << 20;

// A worker per CPU the process may use, no more than its cgroup's memory bound (MemoryMax=) holds beside the
// service's own memory and caches: 7 under the README's unit's 256 MB with the caches' defaults.
unsigned defaultWorkers(const ServeOptions& options) {
  unsigned workers = platform::usableCpuCount();
  if (auto memory = platform::usableMemoryBytes()) {
    const std::uint64_t held =
        kServiceBytes + ((options.answerCacheMegabytes + options.coverCacheMegabytes) << 20);
    const std::uint64_t fit = *memory > held ? (*memory - held) / kWorkerBytes + 1 : 1;
    workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, fit));
  }
  return workers;
}

void logJson(const platform::Json& line) {
  const std::string text = line.dump() + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Descriptors kept for everything but client connections: the listening socket, the epoll set, fonts and
// files the workers open, curl's sockets for covers.
constexpr rlim_t kReservedDescriptors = 256;

// Raises the soft limit on open descriptors to the hard one (a few thousand slow clients need one each) and
// returns how many connections fit under it.
unsigned connectionsThatFit(unsigned wanted) {
  rlimit limit{};
  // With no readable limit there is nothing to fit to, so the wanted count stands.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // Read back because setrlimit may be refused; the sums below must use the limit in force.
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  // The default 4096 connections need 4096 + 256 = 4352 descriptors to be granted in full.
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted + kReservedDescriptors) return wanted;
  // A limit of 1024 leaves 768 connections. At 512 or below, subtracting the reserve would leave
  // too little or wrap below zero, so half goes to connections: 400 gives 200. Both formulas give
  // 256 at 512, so the result does not jump there.
  return static_cast<unsigned>(
      limit.rlim_cur > 2 * kReservedDescriptors ? limit.rlim_cur - kReservedDescriptors : limit.rlim_cur / 2);
}

// The serve command's options, checked: what the service starts with.
struct ServeSettings {
  platform::http_server::ListenAddress address;
  std::string extraRoots;  // the PEM roots of --ca-file
  RenderServiceOptions service;
  platform::http_server::ServerLimits limits;
};

// Checks every option, and the bundle the service draws with, before anything starts. Reads the bundle (the
// --resources folder and each localization) as it checks it.
platform::Result<ServeSettings, platform::host::Refusal> checkServeOptions(const ServeOptions& options) {
  using platform::host::refused;
  ServeSettings settings;
  auto address = platform::http_server::ListenAddress::parse(options.listen);
  if (!address) return refused(address.error(), "listen");
  settings.address = std::move(address).value();
  settings.address.socketMode = static_cast<unsigned>(std::stoul(options.socketMode, nullptr, 8));
  if (!options.resources.empty()) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.resources, error))
      return refused("--resources \"" + options.resources + "\" is not a folder", "resources");
    platform::ui::Bundle::setMainBundlePath(options.resources);
  }
  if (const auto& catalogue = platform::ui::Bundle::main()->checkCatalogue(); !catalogue)
    return refused(catalogue.error(), "resources");
  // Requests run in any of the bundle's localizations: every one is read, and checked, before serving.
  for (const std::string& localization : platform::ui::Bundle::main()->localizations().available) {
    if (auto loaded = platform::ui::Bundle::main()->loadLocalization(localization); !loaded)
      return refused(loaded.error(), "resources");
  }
  // At start, not at the first request: a replica that would draw wrong pictures never becomes healthy.
  if (auto fonts = platform::ui::checkFontsForDrawing(); !fonts)
    return refused("cannot draw: " + fonts.error(), "resources", platform::kExitSoftware);
  if (!options.coverProxy.empty()) {
    const auto proxy = platform::URL::fromString(options.coverProxy);
    if (!proxy || proxy->scheme() != "http" || proxy->host().empty()) {
      return refused("--cover-proxy \"" + options.coverProxy + "\" is not an http://HOST:PORT address",
                     "cover-proxy");
    }
  }
  if (!options.caFile.empty()) {
    auto roots = platform::readTrustedRoots(options.caFile);
    if (!roots) return refused(roots.error(), "ca-file");
    settings.extraRoots = std::move(roots).value();
  }

  if (!options.signingKeyFile.empty()) {
    auto keys = platform::host_serve::SigningKeys::load(options.signingKeyFile);
    if (!keys) return refused(keys.error(), "signing-key-file");
    settings.service.signingKeys = std::move(*keys);
  }
  settings.service.answerCacheBytes = options.answerCacheMegabytes << 20;
  // The service's own defaults decide what a request that names no zone, locale or time draws.
  const platform::DeviceSettings& defaults = platform::deviceSettings();
  settings.service.fingerprint = platform::host_serve::contentFingerprint(
      platform::currentTimeZoneId() + "\n" + platform::currentLocaleId() + "\n" +
      platform::Json(defaults.languages).dump() + "\n" +
      (defaults.fixedNow ? std::to_string(defaults.fixedNow->timeIntervalSinceReferenceDate()) : ""));

  platform::http_server::ServerLimits& limits = settings.limits;
  limits.workers = options.workers > 0 ? options.workers : defaultWorkers(options);
  limits.queueCapacity = options.queue;
  limits.deadline = milliseconds(options.deadlineSeconds);
  limits.readTimeout = milliseconds(options.readTimeoutSeconds);
  limits.idleTimeoutSeconds = options.idleTimeoutSeconds;
  limits.drainTimeout = milliseconds(options.drainSeconds);
  limits.maxConnections = connectionsThatFit(options.maxConnections);
  limits.maxConnectionsPerClient = options.maxConnectionsPerClient;
  limits.maxWorkersPerClient = options.maxWorkersPerClient;
  limits.maxQueuedPerClient = options.maxQueuedPerClient;
  for (const std::string& proxy : options.trustedProxies) {
    auto canonical =
        proxy == "unix" ? std::optional<std::string>("unix") : platform::http_server::canonicalAddress(proxy);
    if (!canonical)
      return refused("--trusted-proxy \"" + proxy + "\" is not an IP address or \"unix\"", "trusted-proxy");
    limits.trustedProxies.push_back(*canonical);
  }
  limits.maxWaitingAnswerBytes = options.waitingAnswersMegabytes << 20;
  return settings;
}

// Serves `widgets` with the checked settings until SIGTERM or SIGINT.
platform::host::CommandOutcome serve(const std::vector<platform::widgets::WidgetConfiguration>& widgets,
                                     const ServeOptions& options, ServeSettings settings) {
  // Covers come from addresses that clients name: http and https only, and only public addresses unless the
  // operator lists a host, so that no request can make the service read the machine's files or reach its
  // own network.
  platform::setRemoteAccessPolicy({.allowFileURLs = false,
                                   .publicAddressesOnly = true,
                                   .allowedHosts = options.allowedCoverHosts,
                                   .extraTrustedRoots = std::move(settings.extraRoots),
                                   .proxy = options.coverProxy});
  platform::ui::setRemoteImageCacheBytes(options.coverCacheMegabytes << 20);
  // Answers and frames of a megabyte or more come from their own mappings and go back to the system when
  // freed; glibc's moving threshold would otherwise keep them in the heap after the first few.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);

  // Blocked before any thread starts, so every thread inherits the mask and only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto server = std::make_shared<std::atomic<platform::http_server::Server*>>(nullptr);
  auto service = std::make_shared<RenderService>(
      widgets,
      [server] {
        platform::http_server::Server* running = server->load();
        return running ? running->metricsText() : std::string();
      },
      std::move(settings.service));
  const platform::http_server::ServerLimits& limits = settings.limits;
  auto started = platform::http_server::Server::start(
      settings.address, limits,
      [service](std::string_view method, std::string_view path) { return service->classify(method, path); },
      [service](const platform::http_server::Request& request) {
        // Covers are read once per request, and never past its deadline.
        const platform::ui::RemoteImageRequestScope covers(request.deadline);
        return service->handle(request);
      },
      [service] { service->warmUp(); }, "widget_host_http_");
  if (!started) return platform::host::refused(started.error(), "listen", platform::kExitFailure);
  std::unique_ptr<platform::http_server::Server> running = std::move(started).value();
  server->store(running.get());
  logJson({{"listening", running->url()},
           {"workers", limits.workers},
           {"queue", limits.queueCapacity},
           {"max_connections", limits.maxConnections},
           {"signed_get", !options.signingKeyFile.empty()}});

  int signal = 0;
  sigwait(&stopSignals, &signal);
  logJson({{"stopping", signal == SIGTERM ? "SIGTERM" : "SIGINT"}});
  running->stop();
  server->store(nullptr);
  logJson({{"stopped", true}});
  return platform::kExitOk;
}

platform::host::CommandOutcome runServe(const std::vector<platform::widgets::WidgetConfiguration>& widgets) {
  const ServeOptions& options = serveOptions();
  auto settings = checkServeOptions(options);
  if (!settings) return platform::Failure{settings.error()};
  return serve(widgets, options, std::move(settings).value());
}

}  // namespace

void addServeCommand() {
  platform::host::addHostCommand(
      {"serve", "Serves every presentation over HTTP from one warm process until SIGTERM",
       [](const std::vector<platform::widgets::WidgetConfiguration>& widgets) { return runServe(widgets); },
       [](CLI::App& command) {
         ServeOptions& options = serveOptions();
         command.add_option(
             "--listen", options.listen,
             "HOST:PORT (port 0: any free one) or a Unix socket path (default 127.0.0.1:8080)");
         command
             .add_option("--socket-mode", options.socketMode,
                         "Permission bits of a Unix socket, in octal; whoever may write it may send requests "
                         "(default 0600)")
             ->check([](const std::string& text) {
               const bool octal = !text.empty() && text.size() <= 4 &&
                                  text.find_first_not_of("01234567") == std::string::npos &&
                                  std::stoul(text, nullptr, 8) <= 0777;
               return octal ? std::string() : "must be octal permission bits such as 0600 or 0660";
             });
         command
             .add_option("--workers", options.workers,
                         "Threads that draw (default: one per CPU the process may use, as many as its memory "
                         "bound holds)")
             ->check(CLI::Range(1u, 256u));
         command.add_option("--queue", options.queue, "Requests that may wait for a worker (default 64)")
             ->check(CLI::Range(std::size_t{1}, std::size_t{100000}));
         command
             .add_option("--deadline", options.deadlineSeconds,
                         "Seconds from a request's first byte to its answer; 504 after (default 10)")
             ->check(CLI::Range(0.001, 3600.0));
         command
             .add_option("--read-timeout", options.readTimeoutSeconds,
                         "Seconds a client may take to send a whole request (default 10)")
             ->check(CLI::Range(0.001, 3600.0));
         command
             .add_option("--idle-timeout", options.idleTimeoutSeconds,
                         "Seconds a connection may stay silent (default 30)")
             ->check(CLI::Range(1u, 3600u));
         command
             .add_option("--drain", options.drainSeconds,
                         "Seconds SIGTERM waits for requests in flight (default 10)")
             ->check(CLI::Range(0.0, 3600.0));
         command.add_option("--resources", options.resources,
                            "Bundle folder with Assets/, Fonts/, Localizable.xcstrings");
         command.add_option("--allow-cover-host", options.allowedCoverHosts,
                            "A host name or address covers may come from although it is not public "
                            "(loopback, private, link-local); repeat for more");
         command
             .add_option("--cover-cache-mb", options.coverCacheMegabytes,
                         "Megabytes of decoded covers kept between requests (default 32; 0: none)")
             ->check(CLI::Range(std::size_t{0}, std::size_t{4096}));
         command.add_option("--signing-key-file", options.signingKeyFile,
                            "Keys for signed GET URLs of the drawing routes, \"ID SECRET\" a line, not "
                            "readable by others (default: none, GET drawing routes off)");
         command
             .add_option("--answer-cache-mb", options.answerCacheMegabytes,
                         "Megabytes of drawn answers kept for repeats (default 32; 0: none)")
             ->check(CLI::Range(std::size_t{0}, std::size_t{4096}));
         platform::host_drawing::addCaFileOption(command, options.caFile);
         command
             .add_option("--cover-proxy", options.coverProxy,
                         "An HTTP proxy (http://HOST:PORT) covers are read through; the address check still "
                         "applies to each cover's own address, resolved here (default: none, whatever "
                         "http_proxy or ALL_PROXY say)")
             ->check(platform::host::notEmpty());
         command
             .add_option("--max-connections", options.maxConnections,
                         "Connections open at once (default 4096, lowered to fit the descriptor limit)")
             ->check(CLI::Range(1u, 1'000'000u));
         command
             .add_option("--max-connections-per-client", options.maxConnectionsPerClient,
                         "Connections one client address may hold open (default 128; 0: no cap)")
             ->check(CLI::Range(0u, 1'000'000u));
         command
             .add_option("--max-workers-per-client", options.maxWorkersPerClient,
                         "Workers one client address may hold at once (default: half of them, at least 1)")
             ->check(CLI::Range(0u, 256u));
         command
             .add_option("--max-queued-per-client", options.maxQueuedPerClient,
                         "Requests of one client address that may wait for a worker; 503 beyond (default: "
                         "half the queue, at least 1)")
             ->check(CLI::Range(std::size_t{0}, std::size_t{100000}));
         command.add_option("--trusted-proxy", options.trustedProxies,
                            "The address of a load balancer in front whose X-Forwarded-For names the client "
                            "(\"unix\" for one on the Unix socket); repeat for more (default: none, the "
                            "peer is the client)");
         command
             .add_option("--max-waiting-answers-mb", options.waitingAnswersMegabytes,
                         "Megabytes of answers not yet read by their clients; 503 beyond (default 64)")
             ->check(CLI::Range(std::size_t{1}, std::size_t{65536}));
       }});
}

}  // namespace render_service
