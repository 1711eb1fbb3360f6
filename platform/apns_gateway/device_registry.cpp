/*
 * Turns the devices file into a checked list and answers lookups by token or bundle id. Parsing is
 * all or nothing: the first bad entry ends it with an error that names the entry's index, and no
 * partial registry is returned. Tokens are lower-cased on the way in and again at lookup, so both
 * sides compare in one form.
 */
#include "platform/apns_gateway/device_registry.h"

#include <cctype>
#include <set>

#include "platform/foundation/file_read.h"
#include "platform/foundation/hex.h"
#include "platform/foundation/json.h"

namespace platform::apns_gateway {
namespace {

// 16 << 20 is 16,777,216 bytes, or 16 MiB.
constexpr std::size_t kMaxDevicesFileBytes = 16 << 20;
constexpr std::size_t kMinTokenDigits = 64;
constexpr std::size_t kMaxTokenDigits = 200;

std::optional<std::string> stringAt(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// Hex digits of either case pass, so a caller that compares tokens must put them through
// normalToken first. A text of 65 digits fails as odd, one of 62 as too short.
bool isTokenForm(std::string_view text) {
  if (text.size() < kMinTokenDigits || text.size() > kMaxTokenDigits || text.size() % 2 != 0) return false;
  for (char c : text) {
    if (!platform::hexDigitValue(c)) return false;
  }
  return true;
}

std::string normalToken(std::string_view text) {
  std::string token(text);
  // The cast to unsigned char matters: tolower is undefined for a negative char. The form of the
  // text is not checked here.
  for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return token;
}

Result<DeviceRegistry, std::string> DeviceRegistry::read(const std::string& path) {
  auto data = readWholeFile(path, kMaxDevicesFileBytes);
  if (!data) return Failure{"--devices: " + data.error().description};
  auto registry = fromJsonText(stringView(*data));
  if (!registry) return Failure{"--devices \"" + path + "\": " + registry.error()};
  return registry;
}

Result<DeviceRegistry, std::string> DeviceRegistry::fromJsonText(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return Failure{"not JSON: " + json.error()};
  // A top-level value that is not an object is given the end iterator, so it shares the error of a
  // missing "devices" key.
  const auto list = json->is_object() ? json->find("devices") : json->end();
  if (list == json->end() || !list->is_array()) return Failure{std::string("no \"devices\" array")};
  DeviceRegistry registry;
  // One set covers device and activity tokens of all entries, after lower-casing, so a token leads
  // to one device and one role whatever order find scans in.
  std::set<std::string> tokens;
  for (std::size_t index = 0; index < list->size(); ++index) {
    const Json& entry = (*list)[index];
    const std::string where = "devices[" + std::to_string(index) + "]";
    if (!entry.is_object()) return Failure{where + " is not an object"};
    RegisteredDevice device;
    const auto token = stringAt(entry, "token");
    const auto bundleId = stringAt(entry, "bundleId");
    if (!token || !isTokenForm(*token))
      return Failure{where + ".token is not a device token (an even count of 64 to 200 hex digits)"};
    if (!bundleId || bundleId->empty()) return Failure{where + ".bundleId is missing"};
    device.token = normalToken(*token);
    device.bundleId = *bundleId;
    // These four are optional: absent or not a string, they become empty without an error.
    device.device = stringAt(entry, "device").value_or("");
    device.locale = stringAt(entry, "locale").value_or("");
    device.timeZone = stringAt(entry, "timeZone").value_or("");
    device.languages = stringAt(entry, "languages").value_or("");
    if (const auto activities = entry.find("activityTokens"); activities != entry.end()) {
      if (!activities->is_array()) return Failure{where + ".activityTokens is not an array"};
      for (const Json& activity : *activities) {
        if (!activity.is_string() || !isTokenForm(activity.get<std::string>()))
          return Failure{where + ".activityTokens holds a value that is not a token"};
        device.activityTokens.push_back(normalToken(activity.get<std::string>()));
      }
    }
    if (const auto since = entry.find("unregistered"); since != entry.end()) {
      // A number written with a fraction or exponent is refused, since only integers count here.
      if (!since->is_number_integer()) return Failure{where + ".unregistered is not milliseconds since 1970"};
      device.unregisteredAtMillis = since->get<std::int64_t>();
    }
    // The device token goes in first, so an activity token equal to its own device's token is
    // refused as well.
    if (!tokens.insert(device.token).second) return Failure{where + ".token is given twice"};
    for (const auto& activity : device.activityTokens) {
      if (!tokens.insert(activity).second) return Failure{where + ".activityTokens repeats a token"};
    }
    registry.devices_.push_back(std::move(device));
  }
  return registry;
}

// The result points into this registry and must not outlive it. A device marked unregistered is
// found like the others; the caller has to look at unregisteredAtMillis.
std::optional<DeviceRegistry::Found> DeviceRegistry::find(std::string_view token) const {
  const std::string wanted = normalToken(token);
  for (const RegisteredDevice& device : devices_) {
    if (device.token == wanted) return Found{&device, false};
    for (const auto& activity : device.activityTokens) {
      if (activity == wanted) return Found{&device, true};
    }
  }
  return std::nullopt;
}

// The comparison is exact, case included, and unregistered devices count too.
bool DeviceRegistry::knowsBundle(std::string_view bundleId) const {
  for (const RegisteredDevice& device : devices_) {
    if (device.bundleId == bundleId) return true;
  }
  return false;
}

}  // namespace platform::apns_gateway
