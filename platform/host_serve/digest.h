#pragma once

// SHA-256, HMAC-SHA256 and the comparisons and encodings that go with them, from OpenSSL's libcrypto. This
// module is the only one that sees libcrypto: everything else asks here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::host_serve {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 over pieces fed in turn, for fingerprints of many files.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(std::string_view bytes);
  // Adds `bytes` with its length first, so that ("ab","c") and ("a","bc") differ.
  void addField(std::string_view bytes);
  Sha256Digest finish();

 private:
  void* context_;
};

Sha256Digest sha256(std::string_view bytes);
Sha256Digest hmacSha256(std::string_view key, std::string_view message);

// True when `a` and `b` are equal, in a time that depends on their lengths only (CRYPTO_memcmp): a
// signature check must not tell an attacker how many leading bytes were right.
bool equalInConstantTime(std::string_view a, std::string_view b);

std::string hexOf(const Sha256Digest& digest);

}  // namespace platform::host_serve
