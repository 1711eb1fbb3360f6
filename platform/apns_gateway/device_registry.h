#pragma once

// The devices the gateway delivers to, read from a file at start: each with its device token, the tokens of
// its Live Activities and what the phone is (model, locale, zone, languages).
//
// {"devices": [{"token": HEX, "bundleId": "com.example.app", "device": "iphone-6.1", "locale": "en_US",
//   "timeZone": "UTC", "languages": "en", "activityTokens": [HEX, ...], "unregistered": MILLIS}]}
// `unregistered` (optional) makes the device token inactive since that instant (milliseconds since 1970),
// answered 410 Unregistered as APNs answers an uninstalled app's token.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"

namespace platform::apns_gateway {

struct RegisteredDevice {
  std::string token;  // lower-case hex
  std::string bundleId;
  std::string device;
  std::string locale;
  std::string timeZone;
  std::string languages;
  std::vector<std::string> activityTokens;  // lower-case hex
  std::optional<std::int64_t> unregisteredAtMillis;
};

// Whether `text` is a token as APNs hands them out: hex digits, an even count of them, from 64 (32 bytes,
// a device token) up to 200 (the longest APNs is documented to hand out is 100 bytes).
bool isTokenForm(std::string_view text);

// A token as the registry keys it: lower-case.
std::string normalToken(std::string_view text);

class DeviceRegistry {
 public:
  // The file's devices; the error names the file and the first entry at fault (a token APNs would not hand
  // out, a token given twice, a missing bundle id).
  static Result<DeviceRegistry, std::string> read(const std::string& path);
  static Result<DeviceRegistry, std::string> fromJsonText(std::string_view text);

  struct Found {
    const RegisteredDevice* device = nullptr;
    bool activityToken = false;  // the token is one of the device's Live Activity tokens
  };
  // The device a token belongs to, as device token or activity token.
  std::optional<Found> find(std::string_view token) const;
  // Whether some device of the file has `bundleId`: a topic the gateway's keys may push to.
  bool knowsBundle(std::string_view bundleId) const;

  const std::vector<RegisteredDevice>& devices() const { return devices_; }

 private:
  std::vector<RegisteredDevice> devices_;
};

}  // namespace platform::apns_gateway
