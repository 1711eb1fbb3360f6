#include "platform/notifications/extension_main.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/foundation/build_version.h"
#include "platform/foundation/debug_log.h"
#include "platform/foundation/exit_status.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/foundation/result.h"
#include "platform/foundation/trusted_roots.h"
#include "platform/foundation/user_paths.h"
#include "platform/notifications/apns_payload.h"
#include "platform/notifications/extension_runtime.h"
#include "platform/notifications/termination_signals.h"

namespace platform::notifications {
namespace {

// Payloads are at most 4 KB; reading a little more than that from stdin is enough to tell one that is too
// long.
constexpr std::streamsize kStdinReadLimit = 64 * 1024;

std::string defaultAttachmentsDirectory(const std::string& program) {
  if (auto home = userDataHome()) return (*home / program / "Attachments").string();
  // No home at all: a folder of this user's own in the temporary folder. Anyone may have made it first, so
  // the store's ownership check refuses it then rather than delivering into someone else's folder.
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (base.empty()) base = "/tmp";
  return (base / (program + "-" + std::to_string(::geteuid())) / "Attachments").string();
}

[[noreturn]] void failUsage(const std::string& program, const std::string& message) {
  std::cerr << program << ": " << message << "\n";
  std::exit(kExitUsage);
}

// The payload's text, or the line that says why it cannot be read.
Result<std::string, std::string> readPayload(const std::string& file) {
  std::string text;
  if (file == "-") {
    text.resize(static_cast<size_t>(kStdinReadLimit));
    std::cin.read(text.data(), kStdinReadLimit);
    text.resize(static_cast<size_t>(std::cin.gcount()));
    return text;
  }
  auto bytes = readWholeFile(file, kApnsMaxPayloadBytes);
  if (!bytes) {
    switch (bytes.error().kind) {
      case FileReadError::Kind::notFound:
        return Failure{file + ": no such payload file"};
      case FileReadError::Kind::notRegularFile:
        return Failure{file + ": not a regular file"};
      case FileReadError::Kind::tooLarge:
        return Failure{file + ": " + oversizedPayloadError()};
      case FileReadError::Kind::cannotOpen:
      case FileReadError::Kind::readFailed:
        break;
    }
    return Failure{file + ": cannot read the payload file"};
  }
  return std::string(stringView(*bytes));
}

// Writes the delivery to standard output and closes it, so that every way the hand-over can fail shows: a
// full disk, a closed pipe, a close that reports a late write error. Fails with why.
Result<void, std::string> writeDelivery(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                       std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (written && closed) return {};
  return Failure{std::string(std::strerror(written ? errno : writeError))};
}

}  // namespace

void NSExtensionMain(int argc, char** argv, const PrincipalClassFactory& principalClass) {
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "extension";
  CLI::App app{
      "Notification service extension: serves one remote notification from a payload file and prints "
      "the content the system shows.",
      program};
  app.require_subcommand(1);
  app.set_version_flag("--version", versionLine(program), "Print the version and the commit built, and exit");
  app.fallthrough();  // the options may come after `deliver FILE` too
  std::string file;
  bool verbose = false;
  double timeLimit = 30;
  std::string attachmentsDir, caFile;
  CLI::App* deliver =
      app.add_subcommand("deliver", "serve the notification in FILE (an APNs payload; - for stdin)");
  deliver->add_option("FILE", file, "the payload file, or - for standard input")->required();
  app.add_flag("--verbose", verbose, "say on stderr why the content was delivered unaltered");
  app.add_option("--time-limit", timeLimit,
                 "seconds before serviceExtensionTimeWillExpire (default 30, at most a day)");
  app.add_option("--attachments-dir", attachmentsDir,
                 "the attachment store, the user's alone: owned by them, writable by no one else (default "
                 "${XDG_DATA_HOME:-~/.local/share}/" +
                     program + "/Attachments)");
  app.add_option("--ca-file", caFile,
                 "an extra trusted root certificate (PEM) for downloads, beside the system's");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    std::exit(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    std::exit(app.exit(e));
  } catch (const CLI::ParseError& e) {
    failUsage(program, e.what());
  }
  // Refused rather than bounded: a limit beyond a day is a mistake in the call, not a wish to wait that long.
  if (!(timeLimit > 0 && timeLimit <= kMaxTimeLimitSeconds)) {
    failUsage(program, "--time-limit must be a positive number of seconds, at most " +
                           std::to_string(static_cast<int>(kMaxTimeLimitSeconds)));
  }
  std::string extraRoots;
  if (!caFile.empty()) {
    try {
      auto roots = readTrustedRoots(caFile);
      if (!roots) failUsage(program, roots.error());
      extraRoots = std::move(*roots);
    } catch (const BuildFault& fault) {
      std::cerr << program << ": " << fault.what() << "\n";
      std::exit(kExitSoftware);
    }
  }

  const auto text = readPayload(file);
  if (!text) failUsage(program, text.error());
  auto request = requestFromPayload(*text);
  if (!request) failUsage(program, (file == "-" ? "stdin" : file) + ": " + request.error());

  setDebugLogEnabled(verbose);
  RuntimeSettings settings;
  settings.timeLimitSeconds = timeLimit;
  settings.attachmentsDirectory =
      attachmentsDir.empty() ? defaultAttachmentsDirectory(program) : attachmentsDir;
  settings.extraTrustedRoots = std::move(extraRoots);
  // A closed pipe on standard output is an error to report, not a reason to die silently.
  std::signal(SIGPIPE, SIG_IGN);
  // Taken before the runtime exists and before any transfer thread starts, so that every later thread
  // inherits the mask; a signal then removes the downloads and staged attachments before the process ends.
  static std::atomic<ExtensionRuntime*> activeRuntime{nullptr};
  onTerminationSignal([] {
    if (ExtensionRuntime* runtime = activeRuntime.load()) runtime->removeLeftovers();
  });
  // Deliberately never destroyed: endProcess leaves without running destructors, as the platform kills it.
  auto* runtime = new ExtensionRuntime(settings);
  activeRuntime = runtime;
  const ServedNotification served = runtime->serve(*request, principalClass);
  // The delivery is handed over before its attachments take their names in the store: a delivery that
  // could not be written leaves the store as it was.
  if (auto delivered = writeDelivery(deliveredContentText(*served.content)); !delivered) {
    std::cerr << program << ": cannot write the delivered content: " << delivered.error() << "\n";
    runtime->endProcess(kExitFailure);
  }
  const std::vector<std::string> errors = runtime->commitAttachments();
  for (const auto& error : errors) std::cerr << program << ": " << error << "\n";
  runtime->endProcess(errors.empty() ? kExitOk : kExitFailure);
}

}  // namespace platform::notifications
