// app-defaults: the containing app's side of the shared defaults suite, in the manner of `defaults`.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/build_version.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/exit_status.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/hex.h"
#include "platform/foundation/json.h"
#include "platform/foundation/result.h"
#include "platform/foundation/standard_output.h"
#include "platform/foundation/user_defaults.h"
#include "streak/streak_date_model.h"
#include "streak/streak_store.h"

namespace {

using platform::DefaultsValue;
using platform::Failure;
using platform::Result;
using platform::UserDefaults;

// `read` and `delete` of a key the suite does not hold.
constexpr int kExitNoSuchKey = 3;
// The largest -data-file accepted: far above any value the widget reads, far below what a suite should hold.
constexpr std::uint64_t kMaxDataFileBytes = 16 * 1024 * 1024;

constexpr const char* kValueForms =
    "-integer N | -real X | -bool true|false | -string S | -data HEX | -data-file PATH";

// An option's value may not be the empty text: "--store \"\"" is a slip, not a request for the default.
const CLI::Validator kNotEmpty(
    [](const std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); },
    "", "not empty");

// Why a command stopped, and the exit status it ends with; `run` prints the message.
struct CommandFailure {
  std::string message;
  int status;
};

// Bad input or a store another user could change: nothing was changed.
Failure<CommandFailure> usageError(std::string message) {
  return {CommandFailure{std::move(message), platform::kExitUsage}};
}
// The store could not do what was asked.
Failure<CommandFailure> storeFailure(std::string message) {
  return {CommandFailure{std::move(message), platform::kExitFailure}};
}

// The `defaults` style of data: hex digit pairs, with blanks and angle brackets allowed between them.
std::optional<platform::Data> bytesFromHex(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != '<' && c != '>') digits += c;
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  platform::Data out;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const auto high = platform::hexDigitValue(digits[i]);
    const auto low = platform::hexDigitValue(digits[i + 1]);
    if (!high || !low) return std::nullopt;
    out.push_back(static_cast<std::byte>(*high << 4 | *low));
  }
  return out;
}

Result<DefaultsValue, CommandFailure> parseTypedValue(const std::string& type, const std::string& text) {
  // strtoll and strtod as std::stoll and std::stod read numbers (leading blanks, a sign), with their
  // failures (no digits, out of range) seen in `end` and errno rather than thrown.
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  if (type == "-integer") {
    const long long value = std::strtoll(begin, &end, 10);
    if (end != begin && errno != ERANGE && end == begin + text.size())
      return static_cast<std::int64_t>(value);
  } else if (type == "-real") {
    const double value = std::strtod(begin, &end);
    // strtod takes "nan" and "inf"; a stored real is a number (and JSON-printable by `read`).
    if (end != begin && errno != ERANGE && end == begin + text.size() && std::isfinite(value)) return value;
  }
  if (type == "-integer" || type == "-real")
    return usageError("\"" + text + "\" is not a valid " + type.substr(1));
  if (type == "-bool") {
    if (text == "true" || text == "yes" || text == "1") return DefaultsValue(true);
    if (text == "false" || text == "no" || text == "0") return DefaultsValue(false);
    return usageError("\"" + text + "\" is not a boolean (true or false)");
  }
  if (type == "-string") return DefaultsValue(text);
  if (type == "-data") {
    auto bytes = bytesFromHex(text);
    if (!bytes) return usageError("malformed hex text \"" + text + "\"");
    return DefaultsValue(std::move(*bytes));
  }
  if (type == "-data-file") {
    auto bytes = platform::readWholeFile(text, kMaxDataFileBytes);
    if (!bytes) return usageError(bytes.error().description);
    return DefaultsValue(std::move(bytes).value());
  }
  return usageError("unknown value type " + type + " (" + kValueForms + ")");
}

std::string describe(const DefaultsValue& value) {
  struct {
    std::string operator()(std::int64_t v) const { return "integer\t" + std::to_string(v); }
    std::string operator()(double v) const { return "real\t" + platform::Json(v).dump(); }
    std::string operator()(bool v) const { return std::string("boolean\t") + (v ? "true" : "false"); }
    std::string operator()(const std::string& v) const { return "string\t" + v; }
    std::string operator()(const platform::Data& v) const {
      const std::string_view bytes(reinterpret_cast<const char*>(v.data()), v.size());
      return "data\t" + platform::hexString(bytes, platform::HexLetters::lower);
    }
  } visitor;
  return std::visit(visitor, value);
}

// A write the store could not make ends the command with status 1 and the store's reason.
Result<void, CommandFailure> storeWrite(const Result<void, std::string>& written) {
  if (!written) return storeFailure(written.error());
  return {};
}

// Five streak days up to yesterday at noon local time, the third of them covered by a freeze.
Result<void, CommandFailure> seedDemo(UserDefaults& defaults) {
  const platform::Calendar calendar = platform::Calendar::current();
  const platform::Date today = calendar.startOfDay(platform::Date::now());
  platform::Json days = platform::Json::array();
  for (int back = 5; back >= 1; --back) {
    platform::Date day =
        calendar.dateByAddingDays(-back, today).value_or(today).addingTimeInterval(12 * 3600);
    days.push_back(streak::encode(streak::StreakDateModel{day, back == 3}));
  }
  const std::string text = days.dump();
  if (auto written = storeWrite(defaults.set(streak::StreakStore::kCurrentStreakKey, std::int64_t{5}));
      !written)
    return written;
  return storeWrite(defaults.set(streak::StreakStore::kCompletedStreaksKey, platform::dataFromString(text)));
}

// What the command line asked for.
struct Request {
  std::optional<std::string> store;
  std::string group = streak::appGroupIdentifier();
  std::string command;
  std::string key;
  std::vector<std::string> valueWords;  // `write`: the type and the value, in `defaults` style
};

Failure<CommandFailure> noSuchKey(const std::string& key, const UserDefaults& defaults) {
  return {CommandFailure{"no key \"" + key + "\" in " + defaults.file().string(), kExitNoSuchKey}};
}

Result<std::unique_ptr<UserDefaults>, CommandFailure> openSuite(const Request& request,
                                                                UserDefaults::Access access) {
  auto defaults = request.store ? UserDefaults::open(request.group, *request.store, access)
                                : UserDefaults::open(request.group, UserDefaults::defaultFile(request.group),
                                                     access, UserDefaults::defaultContainer(request.group));
  if (!defaults) return usageError(defaults.error());
  // A store another user prepared, or can write, is refused before anything is read or written: keys
  // written there would be theirs to read, and values read there theirs to choose.
  if (auto checked = (*defaults)->checkLocation(); !checked) return usageError(checked.error());
  return std::move(*defaults);
}

// Reading creates nothing: `read` and `list` (and `delete`'s look-up) open the suite read-only, where a
// missing file is an empty suite. A file that is there but cannot be read is the store failing, not an empty
// one.
Result<std::unique_ptr<UserDefaults>, CommandFailure> openForReading(const Request& request) {
  auto defaults = openSuite(request, UserDefaults::Access::readOnly);
  if (!defaults) return defaults;
  if (auto readable = (*defaults)->checkReadable(); !readable) return storeFailure(readable.error());
  return defaults;
}

// The command's words, checked before the store is touched so that a bad call changes nothing: the value
// `write` stores, none for the other commands.
Result<std::optional<DefaultsValue>, CommandFailure> checkArguments(const Request& request) {
  std::optional<DefaultsValue> value;
  if (request.command == "write") {
    if (request.valueWords.size() != 2)
      return usageError(std::string("usage: app-defaults write KEY ") + kValueForms);
    auto parsed = parseTypedValue(request.valueWords[0], request.valueWords[1]);
    if (!parsed) return Failure{parsed.error()};
    value = std::move(parsed).value();
  }
  if (!UserDefaults::isValidSuiteName(request.group))
    return usageError("invalid app group \"" + request.group + "\"");
  return value;
}

Result<void, CommandFailure> serve(const Request& request) {
  auto value = checkArguments(request);
  if (!value) return Failure{value.error()};
  if (request.command == "write") {
    auto defaults = openSuite(request, UserDefaults::Access::readWrite);
    if (!defaults) return Failure{defaults.error()};
    return storeWrite((*defaults)->set(request.key, **value));
  }
  if (request.command == "read") {
    auto defaults = openForReading(request);
    if (!defaults) return Failure{defaults.error()};
    auto stored = (*defaults)->objectForKey(request.key);
    if (!stored) return noSuchKey(request.key, **defaults);
    std::cout << describe(*stored) << "\n";
  } else if (request.command == "delete") {
    auto defaults = openForReading(request);
    if (!defaults) return Failure{defaults.error()};
    if (!(*defaults)->objectForKey(request.key)) return noSuchKey(request.key, **defaults);
    auto writer = openSuite(request, UserDefaults::Access::readWrite);
    if (!writer) return Failure{writer.error()};
    return storeWrite((*writer)->removeObject(request.key));
  } else if (request.command == "list") {
    auto defaults = openForReading(request);
    if (!defaults) return Failure{defaults.error()};
    const auto listing = (*defaults)->entries();
    for (const auto& [key, stored] : listing.entries) std::cout << key << "\t" << describe(stored) << "\n";
    if (listing.unreadableRows > 0) {
      std::cerr << "app-defaults: " << listing.unreadableRows
                << " row(s) left out: no key, no value, or a kind other than integer, real, boolean, string "
                   "or data\n";
    }
  } else {
    auto defaults = openSuite(request, UserDefaults::Access::readWrite);
    if (!defaults) return Failure{defaults.error()};
    if (auto seeded = seedDemo(**defaults); !seeded) return seeded;
    std::cout << "seeded " << (*defaults)->file().string() << "\n";
  }
  return {};
}

// CLI11 says only "A subcommand is required" for a word that names no command: name the word and the
// commands. The options before the command take a value each, so the first word after them is the command.
std::string parseErrorLine(CLI::App& app, int argc, char** argv, const CLI::ParseError& error) {
  if (!app.get_subcommands().empty()) return error.what();
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--store" || word == "--app-group") {
      ++i;
      continue;
    }
    if (word.starts_with("-")) continue;
    std::string names;
    for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
      names += (names.empty() ? "" : ", ") + command->get_name();
    return "unknown command \"" + word + "\" (commands: " + names + ")";
  }
  return error.what();
}

// Reads the command line and serves it; the exit status.
int run(int argc, char** argv) {
  CLI::App app{"Writes and reads the app group's shared defaults suite (one SQLite file).", "app-defaults"};
  app.require_subcommand(1);
  app.failure_message(CLI::FailureMessage::simple);
  app.set_version_flag("--version", platform::versionLine("app-defaults"),
                       "Print the version and the commit built, and exit");
  app.footer(
      "Exit status: 0 done, 1 the store failed, 2 bad input or a store another user could change (nothing is "
      "changed), 3 key not found (read, delete).");
  Request request;
  app.add_option("--store", request.store,
                 "The suite's file (default: <container>/Library/Preferences/<group>.sqlite3)")
      ->check(kNotEmpty);
  app.add_option("--app-group", request.group, "The app group (default: the build's)");

  CLI::App* write = app.add_subcommand("write", std::string("Stores KEY with a value: KEY ") + kValueForms);
  // The value's words start with a single dash, as `defaults` spells them: they are taken as they stand.
  write->prefix_command();
  for (const char* name : {"read", "delete"}) {
    CLI::App* command = app.add_subcommand(
        name, std::string(name) == "read" ? "Prints KEY's kind and value (data as hex)" : "Removes KEY");
    command->add_option("KEY", request.key, "The key")->required();
  }
  app.add_subcommand("list", "Every key with its kind and value");
  app.add_subcommand("seed-demo", "A demo streak: five days up to yesterday, one covered by a freeze");

  try {
    app.parse(argc, argv);
    request.command = app.get_subcommands().front()->get_name();
    if (request.command == "write") {
      // No words at all is refused by `checkArguments` with the usage line, as a missing value is.
      std::vector<std::string> words = write->remaining();
      if (!words.empty()) {
        request.key = words.front();
        request.valueWords.assign(words.begin() + 1, words.end());
      }
    }
    auto served = serve(request);
    if (!served) {
      std::cerr << "app-defaults: " << served.error().message << "\n";
      return served.error().status;
    }
    return platform::kExitOk;
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return platform::kExitOk;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << "\n";
    return platform::kExitOk;
  } catch (const CLI::ParseError& error) {
    std::cerr << "app-defaults: " << parseErrorLine(app, argc, argv, error) << "\n";
    return platform::kExitUsage;
  } catch (const std::exception& error) {
    // Whatever a library throws (memory, the file system) is the store failing, not the input.
    std::cerr << "app-defaults: " << error.what() << "\n";
    return platform::kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int status = run(argc, argv);
  // Output lost to a full disk or a closed pipe is a failure, whatever the command made of it.
  if (auto closed = platform::closeStandardOutput(); !closed) {
    std::cerr << "app-defaults: " << closed.error() << "\n";
    return status == platform::kExitOk ? platform::kExitFailure : status;
  }
  return status;
}
