#include "platform/notifications/extension_main.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/foundation/debug_log.h"
#include "platform/foundation/exit_status.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_paths.h"
#include "platform/notifications/apns_payload.h"
#include "platform/notifications/extension_runtime.h"

namespace platform::notifications {
namespace {

// Payloads are at most 4 KB; reading a little more than that from stdin is enough to tell one that is too
// long.
constexpr std::streamsize kStdinReadLimit = 64 * 1024;

std::string defaultAttachmentsDirectory(const std::string& program) {
  const std::filesystem::path base = userDataHome().value_or(std::filesystem::temp_directory_path());
  return (base / program / "Attachments").string();
}

[[noreturn]] void failUsage(const std::string& program, const std::string& message) {
  std::cerr << program << ": " << message << "\n";
  std::exit(kExitUsage);
}

std::string readPayload(const std::string& program, const std::string& file) {
  std::string text;
  if (file == "-") {
    text.resize(static_cast<size_t>(kStdinReadLimit));
    std::cin.read(text.data(), kStdinReadLimit);
    text.resize(static_cast<size_t>(std::cin.gcount()));
    return text;
  }
  auto bytes = readWholeFile(file, kMaxPayloadBytes);
  if (!bytes) {
    switch (bytes.error().kind) {
      case FileReadError::Kind::notFound:
      case FileReadError::Kind::notRegularFile:
        failUsage(program, file + ": no such payload file");
      case FileReadError::Kind::tooLarge:
        failUsage(program, file + ": " + oversizedPayloadError());
      case FileReadError::Kind::cannotOpen:
      case FileReadError::Kind::readFailed:
        break;
    }
    failUsage(program, file + ": cannot read the payload file");
  }
  return std::string(stringView(*bytes));
}

}  // namespace

void NSExtensionMain(int argc, char** argv, const PrincipalClassFactory& principalClass) {
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "extension";
  CLI::App app{
      "Notification service extension: serves one remote notification from a payload file and prints "
      "the content the system shows.",
      program};
  app.require_subcommand(1);
  app.fallthrough();  // the options may come after `deliver FILE` too
  std::string file;
  bool verbose = false;
  double timeLimit = 30;
  std::string attachmentsDir, caFile;
  CLI::App* deliver =
      app.add_subcommand("deliver", "serve the notification in FILE (an APNs payload; - for stdin)");
  deliver->add_option("FILE", file, "the payload file, or - for standard input")->required();
  app.add_flag("--verbose", verbose, "say on stderr why the content was delivered unaltered");
  app.add_option("--time-limit", timeLimit, "seconds before serviceExtensionTimeWillExpire (default 30)");
  app.add_option(
      "--attachments-dir", attachmentsDir,
      "the attachment store (default ${XDG_DATA_HOME:-~/.local/share}/" + program + "/Attachments)");
  app.add_option("--ca-file", caFile, "an extra trusted root certificate (PEM) for downloads");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    std::exit(app.exit(e));
  } catch (const CLI::ParseError& e) {
    failUsage(program, e.what());
  }
  if (!std::isfinite(timeLimit) || timeLimit <= 0)
    failUsage(program, "--time-limit must be a positive number");
  if (!caFile.empty() && !std::ifstream(caFile))
    failUsage(program, caFile + ": cannot read the certificate file");

  const std::string text = readPayload(program, file);
  auto request = requestFromPayload(text);
  if (!request) failUsage(program, (file == "-" ? "stdin" : file) + ": " + request.error());

  setDebugLogEnabled(verbose);
  RuntimeSettings settings;
  settings.timeLimitSeconds = timeLimit;
  settings.attachmentsDirectory =
      attachmentsDir.empty() ? defaultAttachmentsDirectory(program) : attachmentsDir;
  settings.extraTrustedRootsFile = caFile;
  // Deliberately never destroyed: endProcess leaves without running destructors, as the platform kills it.
  auto* runtime = new ExtensionRuntime(settings);
  const ServedNotification served = runtime->serve(*request, principalClass);
  std::cout << notificationContentJson(*served.content).dump(2) << "\n";
  runtime->endProcess(0);
}

}  // namespace platform::notifications
