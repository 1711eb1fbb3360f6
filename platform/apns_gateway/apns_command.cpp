#include "platform/apns_gateway/apns_command.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/apns_gateway/apns_gateway.h"
#include "platform/apns_gateway/local_authority.h"
#include "platform/apns_gateway/push_check.h"
#include "platform/foundation/build_version.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_paths.h"
#include "platform/host/widget_host.h"

namespace platform::apns_gateway {
namespace {

struct ApnsOptions {
  std::string listen = "127.0.0.1:2197";
  std::string devices;
  std::vector<std::string> authKeys;
  std::string certificate;
  std::string key;
  std::string inspect;
  std::string state;
  std::string attachmentsDir;
  double serviceTimeLimitSeconds = 30;
  unsigned maxConnections = 1000;
  std::uint32_t maxStreams = 1000;
  std::uint32_t maxHeaderListBytes = 8192;
  unsigned maxControlFramesPerSecond = 1000;
};

ApnsOptions& apnsOptions() {
  static ApnsOptions options;
  return options;
}

void logJson(const Json& line) {
  const std::string text = line.dump() + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

using host::refused;

// The notification service, as the system finds an app's extension: the program beside this one (the build
// folder), else in the installed layout's bin/ (this program is in libexec/widget-host/).
std::string notificationServicePath() {
  const std::filesystem::path folder = runningProgram().parent_path();
  std::error_code error;
  for (const auto& candidate : {folder / "push-media-service", folder / "../../bin/push-media-service"}) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
  }
  return (folder / "push-media-service").string();
}

// Where the gateway keeps what outlives a run: its own certificate authority when it is given no
// certificate, and the attachments of delivered alerts.
struct StateFolders {
  TlsFiles tls;
  std::string authority;  // the CA's certificate a client trusts; empty when --cert was given
  bool madeAuthority = false;
  AttachmentFolder attachments;
};

Result<StateFolders, std::string> stateFolders(const ApnsOptions& options, const std::string& host) {
  std::filesystem::path state = options.state;
  if (state.empty()) {
    const auto data = userDataHome();
    if (!data) return Failure{std::string("no data folder for the user: give --state")};
    state = *data / "widget-host" / "apns";
  }
  std::error_code error;
  state = std::filesystem::absolute(state, error);  // the CA's path is printed for clients run elsewhere
  if (error) return Failure{"--state: " + error.message()};
  TlsFiles tls{options.certificate, options.key};
  std::string authority;
  bool madeAuthority = false;
  if (options.certificate.empty()) {
    auto made = localCredentials(state / "authority", host);
    if (!made) return Failure{"--state: " + made.error()};
    tls = {made->certificate.string(), made->key.string()};
    authority = made->authority.string();
    madeAuthority = made->madeAuthority;
  }
  auto attachments = AttachmentFolder::open(
      options.attachmentsDir.empty() ? state / "attachments" : std::filesystem::path(options.attachmentsDir));
  if (!attachments) return Failure{attachments.error()};
  return StateFolders{std::move(tls), std::move(authority), madeAuthority, std::move(attachments).value()};
}

host::CommandOutcome runApns(const std::vector<widgets::WidgetConfiguration>& widgets) {
  const ApnsOptions& options = apnsOptions();
  const widgets::WidgetConfiguration* activity = nullptr;
  for (const auto& widget : widgets) {
    if (widget.activity() && !activity) activity = &widget;
  }
  if (!activity) return refused("the bundle has no Live Activity", "", kExitSoftware);
  auto address = http_server::ListenAddress::parse(options.listen);
  if (!address) return refused(address.error(), "listen");
  std::optional<http_server::ListenAddress> inspectAddress;
  if (!options.inspect.empty()) {
    auto parsed = http_server::ListenAddress::parse(options.inspect);
    if (!parsed) return refused("--inspect: " + parsed.error(), "inspect");
    inspectAddress = *parsed;
  }
  auto devices = DeviceRegistry::read(options.devices);
  if (!devices) return refused(devices.error(), "devices");
  for (const RegisteredDevice& device : devices->devices()) {
    if (auto settings = settingsOf(device); !settings)
      return refused("--devices: the device " + device.token + ": " + settings.error().message, "devices");
  }
  auto keys = ProviderKeys::load(options.authKeys);
  if (!keys) return refused(keys.error(), "auth-key");
  if (options.certificate.empty() != options.key.empty())
    return refused("--cert and --key go together", "cert");
  auto folders = stateFolders(options, address->host);
  if (!folders) return refused(folders.error(), "state", kExitFailure);

  // Blocked before any thread starts, so every thread inherits the mask and only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  DeliverySettings delivery{notificationServicePath(), options.serviceTimeLimitSeconds};
  auto gateway = std::make_shared<ApnsGateway>(std::move(devices).value(), std::move(keys).value(), *activity,
                                               std::move(delivery), std::move(folders->attachments));
  H2Limits limits;
  limits.maxConnections = options.maxConnections;
  limits.maxConcurrentStreams = options.maxStreams;
  limits.maxHeaderListBytes = options.maxHeaderListBytes;
  limits.maxControlFramesPerSecond = options.maxControlFramesPerSecond;
  // One byte past the largest payload is enough to answer PayloadTooLarge; the rest is counted, not kept.
  limits.maxBodyBytes = largestPayloadBytes() + 1;
  auto pushes = H2Server::start(
      *address, folders->tls, limits,
      [gateway](const H2Request& request) { return gateway->answer(request); },
      [gateway](std::uint64_t connection) { gateway->connectionClosed(connection); });
  if (!pushes) return refused(pushes.error(), "listen", kExitFailure);

  std::unique_ptr<http_server::Server> inspection;
  if (inspectAddress) {
    http_server::ServerLimits inspectLimits;
    inspectLimits.workers = 2;
    auto started = http_server::Server::start(
        *inspectAddress, inspectLimits,
        [](std::string_view, std::string_view path) {
          // Drawing a moment or reading an attachment takes real time: on a worker; the rest at once.
          return ApnsGateway::draws(path) ? http_server::RouteInfo{"activity.png", 0, true}
                                          : http_server::RouteInfo{"inspect", 0, false};
        },
        [gateway](const http_server::Request& request) { return gateway->inspect(request); }, [] {},
        "widget_host_apns_inspect_");
    if (!started) return refused("--inspect: " + started.error(), "inspect", kExitFailure);
    inspection = std::move(started).value();
  }
  Json listening = {{"listening", (*pushes)->url()},
                    {"max_connections", limits.maxConnections},
                    {"max_streams", limits.maxConcurrentStreams}};
  if (inspection) listening["inspect"] = inspection->url();
  if (!folders->authority.empty()) {
    listening["ca"] = folders->authority;
    listening["caMade"] = folders->madeAuthority;
  }
  logJson(listening);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  logJson({{"stopping", signal == SIGTERM ? "SIGTERM" : "SIGINT"}});
  (*pushes)->stop();
  if (inspection) inspection->stop();
  logJson({{"stopped", true}});
  return kExitOk;
}

}  // namespace

void addApnsCommand() {
  host::addHostCommand(
      {"apns", "Answers a backend's APNs client as APNs does and delivers as the phones of a devices file do",
       [](const std::vector<widgets::WidgetConfiguration>& widgets) { return runApns(widgets); },
       [](CLI::App& command) {
         ApnsOptions& options = apnsOptions();
         command.set_version_flag(
             "--version", [] { return versionLine("widget-host") + "\napns: " + h2LibraryVersions(); },
             "Print the version, the commit built and the HTTP/2 and TLS libraries, and exit");
         command.add_option(
             "--listen", options.listen,
             "HOST:PORT of the HTTP/2 endpoint (port 0: any free one; default 127.0.0.1:2197)");
         command.add_option("--devices", options.devices, "JSON file of the devices and their tokens")
             ->required()
             ->check(host::notEmpty());
         command
             .add_option("--auth-key", options.authKeys,
                         "KEYID:TEAMID:FILE.p8, a provider token signing key; repeat for more")
             ->required();
         command
             .add_option("--cert", options.certificate,
                         "The server's certificate chain (PEM); default: one of the gateway's own authority")
             ->check(host::notEmpty());
         command.add_option("--key", options.key, "The server certificate's private key (PEM)")
             ->check(host::notEmpty());
         command
             .add_option("--state", options.state,
                         "The gateway's folder, the user's alone: its own authority (authority/ca.pem, for "
                         "clients to trust) and the attachments (default "
                         "${XDG_DATA_HOME:-~/.local/share}/widget-host/apns)")
             ->check(host::notEmpty());
         command.add_option("--inspect", options.inspect,
                            "HOST:PORT of the inspection API over HTTP/1.1 (default: none)");
         command.add_option(
             "--attachments-dir", options.attachmentsDir,
             "Where push-media-service keeps the attachments of delivered alerts (default: the state "
             "folder's attachments/)");
         command
             .add_option(
                 "--service-time-limit", options.serviceTimeLimitSeconds,
                 "Seconds the notification service has for an alert with mutable-content (default 30)")
             ->check(CLI::Range(1.0, 86400.0));
         command
             .add_option("--max-connections", options.maxConnections,
                         "Connections served at once; one more is closed at once (default 1000)")
             ->check(CLI::Range(1u, 100000u));
         command
             .add_option("--max-streams", options.maxStreams,
                         "Concurrent streams per connection (default 1000)")
             ->check(CLI::Range(1u, 100000u));
         command
             .add_option("--max-header-list", options.maxHeaderListBytes,
                         "Bytes of one request's header list; past it the connection ends (default 8192)")
             ->check(CLI::Range(1024u, 1u << 20));
         command
             .add_option("--max-control-frames", options.maxControlFramesPerSecond,
                         "Frames a connection may send a second that carry no request (PING, SETTINGS, "
                         "WINDOW_UPDATE, ...); past it the connection ends (default 1000)")
             ->check(CLI::Range(10u, 10'000'000u));
       }});
}

}  // namespace platform::apns_gateway
