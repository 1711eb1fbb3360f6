#include "render_service/sign_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <optional>

#include "platform/encoding/base64.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/host/widget_host.h"
#include "platform/host_serve/signed_get.h"
#include "render_service/render_service.h"

namespace render_service {
namespace {

struct SignOptions {
  std::string url;
  std::string keyFile;
  std::string keyId;
  std::optional<std::int64_t> expiresIn;
  std::optional<std::int64_t> expiresAt;
  std::string bodyFile;
};

SignOptions& signOptions() {
  static SignOptions options;
  return options;
}

platform::host::CommandOutcome runSign() {
  using platform::host::refused;
  const SignOptions& options = signOptions();
  auto keys = platform::host_serve::SigningKeys::load(options.keyFile);
  if (!keys) return refused(keys.error(), "key-file");
  const platform::host_serve::SigningKey* key =
      options.keyId.empty() ? &keys->signing() : keys->find(options.keyId);
  if (!key) return refused("--key-id \"" + options.keyId + "\" is not in the key file", "key-id");
  platform::host_serve::QueryParameters extra;
  if (options.expiresIn || options.expiresAt) {
    // The real clock, as the service checks it: `--now` fixes what is drawn, not when a URL ends.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    extra.emplace_back(platform::host_serve::kExpiryParameter,
                       std::to_string(options.expiresAt ? *options.expiresAt : now + *options.expiresIn));
  }
  if (!options.bodyFile.empty()) {
    auto body = platform::readWholeFile(options.bodyFile, kWidgetBodyCap);
    if (!body)
      return refused("--body \"" + options.bodyFile + "\" cannot be read (a file of at most 256 KB)", "body");
    auto json = platform::parseJson(platform::stringView(*body));
    if (!json || !json->is_object())
      return refused("--body \"" + options.bodyFile + "\" is not a JSON object", "body");
    extra.emplace_back(platform::host_serve::kDataParameter, platform::encoding::base64Url(json->dump()));
  }
  auto url = platform::host_serve::signUrl(options.url, *key, extra);
  if (!url) return refused("URL \"" + options.url + "\": " + url.error(), "url");
  std::cout << *url << "\n";
  return platform::kExitOk;
}

}  // namespace

void addSignCommand() {
  platform::host::addHostCommand(
      {"sign", "Prints a signed GET URL of the render service's drawing routes",
       [](const std::vector<platform::widgets::WidgetConfiguration>&) { return runSign(); },
       [](CLI::App& command) {
         SignOptions& options = signOptions();
         command
             .add_option("url", options.url,
                         "The URL to sign: http://HOST/v1/widgets/KIND/render?... or the path alone")
             ->required()
             ->check(platform::host::notEmpty());
         command
             .add_option("--key-file", options.keyFile,
                         "The service's --signing-key-file (\"ID SECRET\" a line)")
             ->required()
             ->check(platform::host::notEmpty());
         command.add_option("--key-id", options.keyId, "The key to sign with (default: the first)");
         auto* in = command.add_option("--expires-in", options.expiresIn,
                                       "Seconds from now after which the URL is refused");
         in->check(CLI::Range(std::int64_t{1}, std::int64_t{10} * 365 * 86400));
         command.add_option("--expires-at", options.expiresAt, "Unix seconds the URL ends at")->excludes(in);
         command.add_option("--body", options.bodyFile, "A JSON file to carry as the request's body (data=)");
       }});
}

}  // namespace render_service
