#include "platform/apns_gateway/apns_command.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/apns_gateway/apns_gateway.h"
#include "platform/apns_gateway/push_check.h"
#include "platform/foundation/json.h"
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

int refuse(const std::string& message, int status = kExitUsage) {
  std::cerr << "widget-host: " << message << "\n";
  return status;
}

int runApns(const std::vector<widgets::WidgetConfiguration>& widgets) {
  const ApnsOptions& options = apnsOptions();
  const widgets::WidgetConfiguration* activity = nullptr;
  for (const auto& widget : widgets) {
    if (widget.activity() && !activity) activity = &widget;
  }
  if (!activity) return refuse("the bundle has no Live Activity", kExitSoftware);
  auto address = http_server::ListenAddress::parse(options.listen);
  if (!address) return refuse(address.error());
  std::optional<http_server::ListenAddress> inspectAddress;
  if (!options.inspect.empty()) {
    auto parsed = http_server::ListenAddress::parse(options.inspect);
    if (!parsed) return refuse("--inspect: " + parsed.error());
    inspectAddress = *parsed;
  }
  auto devices = DeviceRegistry::read(options.devices);
  if (!devices) return refuse(devices.error());
  for (const RegisteredDevice& device : devices->devices()) {
    if (auto settings = settingsOf(device); !settings)
      return refuse("--devices: the device " + device.token + ": " + settings.error().message);
  }
  auto keys = ProviderKeys::load(options.authKeys);
  if (!keys) return refuse(keys.error());

  // Blocked before any thread starts, so every thread inherits the mask and only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // The notification service is the program beside this one, as the system finds an app's extension.
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  DeliverySettings delivery{(self.parent_path() / "push-media-service").string(), options.attachmentsDir,
                            options.serviceTimeLimitSeconds};
  auto gateway = std::make_shared<ApnsGateway>(std::move(devices).value(), std::move(keys).value(), *activity,
                                               std::move(delivery));
  H2Limits limits;
  limits.maxConnections = options.maxConnections;
  limits.maxConcurrentStreams = options.maxStreams;
  limits.maxHeaderListBytes = options.maxHeaderListBytes;
  limits.maxControlFramesPerSecond = options.maxControlFramesPerSecond;
  // One byte past the largest payload is enough to answer PayloadTooLarge; the rest is counted, not kept.
  limits.maxBodyBytes = largestPayloadBytes() + 1;
  auto pushes = H2Server::start(
      *address, {options.certificate, options.key}, limits,
      [gateway](const H2Request& request) { return gateway->answer(request); },
      [gateway](std::uint64_t connection) { gateway->connectionClosed(connection); });
  if (!pushes) return refuse(pushes.error(), kExitFailure);

  std::unique_ptr<http_server::Server> inspection;
  if (inspectAddress) {
    http_server::ServerLimits inspectLimits;
    inspectLimits.workers = 2;
    auto started = http_server::Server::start(
        *inspectAddress, inspectLimits,
        [](std::string_view, std::string_view path) {
          // Drawing a moment takes real time: on a worker; the rest are answered at once.
          return ApnsGateway::draws(path) ? http_server::RouteInfo{"activity.png", 0, true}
                                          : http_server::RouteInfo{"inspect", 0, false};
        },
        [gateway](const http_server::Request& request) { return gateway->inspect(request); }, [] {},
        "widget_host_apns_inspect_");
    if (!started) return refuse("--inspect: " + started.error(), kExitFailure);
    inspection = std::move(started).value();
  }
  Json listening = {{"listening", (*pushes)->url()},
                    {"max_connections", limits.maxConnections},
                    {"max_streams", limits.maxConcurrentStreams}};
  if (inspection) listening["inspect"] = inspection->url();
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
         command.add_option("--cert", options.certificate, "The server's certificate chain (PEM)")
             ->required()
             ->check(host::notEmpty());
         command.add_option("--key", options.key, "The server certificate's private key (PEM)")
             ->required()
             ->check(host::notEmpty());
         command.add_option("--inspect", options.inspect,
                            "HOST:PORT of the inspection API over HTTP/1.1 (default: none)");
         command.add_option(
             "--attachments-dir", options.attachmentsDir,
             "Where push-media-service keeps the attachments of delivered alerts (default: its own)");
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
