// app-defaults: the containing app's side of the shared defaults suite, in the manner of `defaults`.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "streak/streak_date_model.h"
#include "streak/streak_store.h"

namespace {

using platform::DefaultsValue;
using platform::UserDefaults;

constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(usage: app-defaults [--store FILE | --app-group ID] COMMAND

Writes and reads the app group's shared defaults suite (one SQLite file).

commands:
  write KEY -integer N | -real X | -bool true|false | -string S | -data HEX | -data-file PATH
  read KEY          prints the value (data as hex) and its kind
  delete KEY
  list              every key with its kind and value
  seed-demo         a demo streak: five days up to yesterday, one covered by a freeze

options:
  --store FILE      the suite's file (default: <container>/Library/Preferences/<group>.sqlite3)
  --app-group ID    the app group (default: the build's)
  -h, --help        this text

exit status: 0 done, 1 the store failed, 2 bad input (nothing is changed), 3 key not found (read, delete)
)";

struct UsageError {
  std::string message;
};

std::optional<platform::Data> bytesFromHex(const std::string& hex) {
  std::string digits;
  for (char c : hex) {
    if (c == ' ' || c == '<' || c == '>') continue;  // accept the `defaults` style <0a1b 2c3d>
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += c;
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  platform::Data out;
  for (size_t i = 0; i < digits.size(); i += 2) {
    out.push_back(static_cast<std::byte>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

DefaultsValue parseTypedValue(const std::string& type, const std::string& text) {
  try {
    size_t used = 0;
    if (type == "-integer") {
      long long v = std::stoll(text, &used);
      if (used != text.size()) throw std::invalid_argument(text);
      return static_cast<std::int64_t>(v);
    }
    if (type == "-real") {
      double v = std::stod(text, &used);
      if (used != text.size()) throw std::invalid_argument(text);
      return v;
    }
  } catch (const std::exception&) {
    throw UsageError{"\"" + text + "\" is not a valid " + type.substr(1)};
  }
  if (type == "-bool") {
    if (text == "true" || text == "yes" || text == "1") return true;
    if (text == "false" || text == "no" || text == "0") return false;
    throw UsageError{"\"" + text + "\" is not a boolean (true or false)"};
  }
  if (type == "-string") return text;
  if (type == "-data") {
    auto bytes = bytesFromHex(text);
    if (!bytes) throw UsageError{"malformed hex text \"" + text + "\""};
    return *bytes;
  }
  if (type == "-data-file") {
    std::ifstream in(text, std::ios::binary);
    if (!in) throw UsageError{"cannot read " + text};
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::Data out(raw.size());
    std::transform(raw.begin(), raw.end(), out.begin(), [](char c) { return static_cast<std::byte>(c); });
    return out;
  }
  throw UsageError{"unknown value type " + type};
}

std::string describe(const DefaultsValue& value) {
  struct {
    std::string operator()(std::int64_t v) const { return "integer\t" + std::to_string(v); }
    std::string operator()(double v) const { return "real\t" + platform::Json(v).dump(); }
    std::string operator()(bool v) const { return std::string("boolean\t") + (v ? "true" : "false"); }
    std::string operator()(const std::string& v) const { return "string\t" + v; }
    std::string operator()(const platform::Data& v) const {
      std::string hex;
      char buffer[3];
      for (std::byte b : v) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(b));
        hex += buffer;
      }
      return "data\t" + hex;
    }
  } visitor;
  return std::visit(visitor, value);
}

// Five streak days up to yesterday at noon local time, the third of them covered by a freeze.
void seedDemo(UserDefaults& defaults) {
  const platform::Calendar calendar = platform::Calendar::current();
  const platform::Date today = calendar.startOfDay(platform::Date::now());
  platform::Json days = platform::Json::array();
  for (int back = 5; back >= 1; --back) {
    platform::Date day =
        calendar.dateByAddingDays(-back, today).value_or(today).addingTimeInterval(12 * 3600);
    days.push_back(streak::encode(streak::StreakDateModel{day, back == 3}));
  }
  const std::string text = days.dump();
  defaults.set(streak::StreakStore::currentStreakKey, std::int64_t{5});
  defaults.set(streak::StreakStore::completedStreaksKey, platform::dataFromString(text));
}

int run(std::vector<std::string> args) {
  std::optional<std::string> store;
  std::string group = streak::appGroupIdentifier();
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "-h" || args[i] == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (args[i] == "--store" || args[i] == "--app-group") {
      if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
      if (args[i] == "--store")
        store = args[i + 1];
      else
        group = args[i + 1];
      ++i;
      continue;
    }
    break;
  }
  if (i >= args.size()) throw UsageError{"missing command (see --help)"};
  const std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  auto expectCount = [&](size_t n, const char* shape) {
    if (rest.size() != n) throw UsageError{std::string("usage: app-defaults ") + command + " " + shape};
  };

  // Check the command's words before the store is touched, so that a bad call changes nothing.
  std::optional<DefaultsValue> value;
  if (command == "write") {
    expectCount(3, "KEY -TYPE VALUE");
    value = parseTypedValue(rest[1], rest[2]);
  } else if (command == "read" || command == "delete") {
    expectCount(1, "KEY");
  } else if (command == "list" || command == "seed-demo") {
    expectCount(0, "");
  } else {
    throw UsageError{"unknown command \"" + command + "\" (see --help)"};
  }

  if (!UserDefaults::isValidSuiteName(group)) throw UsageError{"invalid app group \"" + group + "\""};
  auto defaults =
      UserDefaults::open(group, store ? std::filesystem::path(*store) : UserDefaults::defaultFile(group),
                         UserDefaults::Access::readWrite);
  if (command == "write") {
    defaults->set(rest[0], *value);
  } else if (command == "read") {
    auto stored = defaults->objectForKey(rest[0]);
    if (!stored) {
      std::cerr << "app-defaults: no key \"" << rest[0] << "\" in " << defaults->file().string() << "\n";
      return 3;
    }
    std::cout << describe(*stored) << "\n";
  } else if (command == "delete") {
    if (!defaults->objectForKey(rest[0])) {
      std::cerr << "app-defaults: no key \"" << rest[0] << "\" in " << defaults->file().string() << "\n";
      return 3;
    }
    defaults->removeObject(rest[0]);
  } else if (command == "list") {
    for (const auto& key : defaults->allKeys())
      std::cout << key << "\t" << describe(*defaults->objectForKey(key)) << "\n";
  } else {
    seedDemo(*defaults);
    std::cout << "seeded " << defaults->file().string() << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::cerr << "app-defaults: " << error.message << "\n";
    return kExitUsage;
  } catch (const std::exception& error) {
    std::cerr << "app-defaults: " << error.what() << "\n";
    return 1;
  }
}
