#include "platform/apns_gateway/provider_tokens.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cmath>

#include "platform/encoding/base64.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"

namespace platform::apns_gateway {

struct ProviderKeys::Key {
  std::string keyId;
  std::string teamId;
  EVP_PKEY* key = nullptr;
  ~Key() { EVP_PKEY_free(key); }
};

namespace {

constexpr std::size_t kMaxKeyFileBytes = 16 * 1024;
// A token is a few hundred bytes; anything far longer is not one and is not decoded.
constexpr std::size_t kMaxTokenBytes = 4096;

// A JWS signature of ES256 is r and s, 32 bytes each; OpenSSL verifies the DER form.
std::optional<std::string> derSignature(std::string_view raw) {
  if (raw.size() != 64) return std::nullopt;
  ECDSA_SIG* signature = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), 32, nullptr);
  BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr);
  std::optional<std::string> der;
  if (signature && r && s && ECDSA_SIG_set0(signature, r, s) == 1) {
    r = s = nullptr;  // owned by the signature now
    unsigned char* bytes = nullptr;
    const int length = i2d_ECDSA_SIG(signature, &bytes);
    if (length > 0) der.emplace(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(bytes);
  }
  BN_free(r);
  BN_free(s);
  ECDSA_SIG_free(signature);
  return der;
}

bool verifies(EVP_PKEY* key, std::string_view signedPart, const std::string& der) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool ok =
      context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                       reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size()) == 1;
  EVP_MD_CTX_free(context);
  return ok;
}

std::optional<Json> jsonPart(std::string_view encoded) {
  auto decoded = encoding::fromBase64Url(encoded);
  if (!decoded) return std::nullopt;
  auto json = parseJson(*decoded);
  if (!json || !json->is_object()) return std::nullopt;
  return std::move(*json);
}

std::string stringField(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

ProviderKeys::ProviderKeys() = default;
ProviderKeys::ProviderKeys(ProviderKeys&&) noexcept = default;
ProviderKeys& ProviderKeys::operator=(ProviderKeys&&) noexcept = default;
ProviderKeys::~ProviderKeys() = default;

Result<ProviderKeys, std::string> ProviderKeys::load(const std::vector<std::string>& authKeys) {
  ProviderKeys keys;
  for (const std::string& authKey : authKeys) {
    const auto first = authKey.find(':');
    const auto second = first == std::string::npos ? first : authKey.find(':', first + 1);
    if (second == std::string::npos || first == 0 || second == first + 1 || second + 1 == authKey.size())
      return Failure{"--auth-key \"" + authKey + "\" is not KEYID:TEAMID:FILE.p8"};
    auto key = std::make_unique<Key>();
    key->keyId = authKey.substr(0, first);
    key->teamId = authKey.substr(first + 1, second - first - 1);
    const std::string path = authKey.substr(second + 1);
    auto text = readWholeFile(path, kMaxKeyFileBytes);
    if (!text) return Failure{"--auth-key: " + text.error().description};
    const std::string_view pem = stringView(*text);
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    key->key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key->key || EVP_PKEY_get_base_id(key->key) != EVP_PKEY_EC || EVP_PKEY_get_bits(key->key) != 256)
      return Failure{"--auth-key: \"" + path + "\" holds no P-256 private key in PEM"};
    for (const auto& other : keys.keys_) {
      if (other->keyId == key->keyId)
        return Failure{"--auth-key: the key id " + key->keyId + " is given twice"};
    }
    keys.keys_.push_back(std::move(key));
  }
  return keys;
}

Result<std::string, ApnsReason> ProviderKeys::verify(std::string_view authorization, Date now) const {
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.empty()) return Failure{ApnsReason::missingProviderToken};
  if (authorization.size() > kMaxTokenBytes || authorization.substr(0, kScheme.size()) != kScheme)
    return Failure{ApnsReason::invalidProviderToken};
  const std::string_view token = authorization.substr(kScheme.size());
  const auto firstDot = token.find('.');
  const auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
  if (secondDot == std::string_view::npos) return Failure{ApnsReason::invalidProviderToken};
  const auto header = jsonPart(token.substr(0, firstDot));
  const auto claims = jsonPart(token.substr(firstDot + 1, secondDot - firstDot - 1));
  const auto signature = encoding::fromBase64Url(token.substr(secondDot + 1));
  if (!header || !claims || !signature || stringField(*header, "alg") != "ES256")
    return Failure{ApnsReason::invalidProviderToken};
  const std::string keyId = stringField(*header, "kid");
  const Key* key = nullptr;
  for (const auto& candidate : keys_) {
    if (candidate->keyId == keyId) key = candidate.get();
  }
  const auto der = derSignature(*signature);
  if (!key || !der || !verifies(key->key, token.substr(0, secondDot), *der))
    return Failure{ApnsReason::invalidProviderToken};
  const auto issuedAt = claims->find("iat");
  if (stringField(*claims, "iss") != key->teamId || issuedAt == claims->end() || !issuedAt->is_number())
    return Failure{ApnsReason::invalidProviderToken};
  const double age = now.timeIntervalSince1970() - issuedAt->get<double>();
  if (!std::isfinite(age) || age > kProviderTokenLifetimeSeconds)
    return Failure{ApnsReason::expiredProviderToken};
  return key->teamId;
}

}  // namespace platform::apns_gateway
