#include "platform/host_serve/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/foundation/exit_status.h"
#include "platform/foundation/hex.h"

namespace platform::host_serve {
namespace {

EVP_MD_CTX* contextOf(void* context) { return static_cast<EVP_MD_CTX*>(context); }

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(contextOf(context_), EVP_sha256(), nullptr) != 1)
    throw BuildFault("libcrypto has no SHA-256");
}

Sha256::~Sha256() { EVP_MD_CTX_free(contextOf(context_)); }

void Sha256::add(std::string_view bytes) {
  EVP_DigestUpdate(contextOf(context_), bytes.data(), bytes.size());
}

void Sha256::addField(std::string_view bytes) {
  const std::string length = std::to_string(bytes.size()) + ":";
  add(length);
  add(bytes);
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(contextOf(context_), digest.data(), &size);
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 hash;
  hash.add(bytes);
  return hash.finish();
}

Sha256Digest hmacSha256(std::string_view key, std::string_view message) {
  Sha256Digest digest{};
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(), &size))
    throw BuildFault("libcrypto has no HMAC-SHA256");
  return digest;
}

bool equalInConstantTime(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hexOf(const Sha256Digest& digest) {
  return hexString(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                   HexLetters::lower);
}

}  // namespace platform::host_serve
