#pragma once

// Provider authentication tokens as APNs checks them: an ES256 JSON Web Token whose header names the signing
// key (`kid`) and whose claims name the team (`iss`) and when it was made (`iat`), verified against the keys
// the gateway was given. A token older than an hour is expired, as APNs has it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/apns_gateway/apns_answers.h"
#include "platform/foundation/date.h"
#include "platform/foundation/result.h"

namespace platform::apns_gateway {

inline constexpr double kProviderTokenLifetimeSeconds = 3600;

class ProviderKeys {
 public:
  // Reads `KEYID:TEAMID:FILE.p8` arguments: each file a PEM private key on the P-256 curve, as the
  // developer account hands them out. The error names the argument at fault.
  static Result<ProviderKeys, std::string> load(const std::vector<std::string>& authKeys);
  ProviderKeys(ProviderKeys&&) noexcept;
  ProviderKeys& operator=(ProviderKeys&&) noexcept;
  ~ProviderKeys();

  // Checks the `authorization` header's value at `now`: the reason it is refused, or the team it speaks for.
  Result<std::string, ApnsReason> verify(std::string_view authorization, Date now) const;

  struct Key;

 private:
  ProviderKeys();
  std::vector<std::unique_ptr<Key>> keys_;
};

}  // namespace platform::apns_gateway
