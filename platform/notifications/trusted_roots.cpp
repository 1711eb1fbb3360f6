#include "platform/notifications/trusted_roots.h"

#include <dlfcn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <optional>

#include "platform/foundation/exit_status.h"
#include "platform/foundation/file_read.h"

namespace platform::notifications {
namespace {

// OpenSSL's entry points for reading a bundle, resolved only when a certificate file is given: linking
// libcrypto would cost every start of the extension its 21,000 relocations, and a download loads it with
// libcurl anyway. The stack helpers are OpenSSL's untyped ones, which its typed macros call.
struct CryptoLibrary {
  decltype(&BIO_new_mem_buf) bioNewMemBuf;
  decltype(&BIO_free) bioFree;
  decltype(&PEM_X509_INFO_read_bio) readInfos;
  decltype(&X509_INFO_free) infoFree;
  decltype(&OPENSSL_sk_num) stackSize;
  decltype(&OPENSSL_sk_value) stackValue;
  decltype(&OPENSSL_sk_pop_free) stackFree;
  decltype(&ERR_clear_error) clearErrors;
};

constexpr const char* kCryptoSoname = "libcrypto.so.3";

template <typename Function>
void resolve(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  if (!out) throw BuildFault(std::string(kCryptoSoname) + " lacks " + name);
}

const CryptoLibrary& loadCrypto() {
  static const CryptoLibrary library = [] {
    void* handle = dlopen(kCryptoSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw BuildFault(std::string("cannot load ") + kCryptoSoname + ": " + dlerror());
    CryptoLibrary crypto{};
    resolve(handle, "BIO_new_mem_buf", crypto.bioNewMemBuf);
    resolve(handle, "BIO_free", crypto.bioFree);
    resolve(handle, "PEM_X509_INFO_read_bio", crypto.readInfos);
    resolve(handle, "X509_INFO_free", crypto.infoFree);
    resolve(handle, "OPENSSL_sk_num", crypto.stackSize);
    resolve(handle, "OPENSSL_sk_value", crypto.stackValue);
    resolve(handle, "OPENSSL_sk_pop_free", crypto.stackFree);
    resolve(handle, "ERR_clear_error", crypto.clearErrors);
    return crypto;
  }();
  return library;
}

// How many certificates the PEM text holds, read as the TLS library reads a bundle given to it in memory;
// none when a PEM block in it is malformed.
std::optional<int> certificateCount(const std::string& pem) {
  const CryptoLibrary& crypto = loadCrypto();
  BIO* bio = crypto.bioNewMemBuf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return std::nullopt;
  STACK_OF(X509_INFO)* infos = crypto.readInfos(bio, nullptr, nullptr, nullptr);
  crypto.bioFree(bio);
  crypto.clearErrors();  // the reader leaves "no start line" behind even on success
  if (!infos) return std::nullopt;
  const auto* stack = reinterpret_cast<const OPENSSL_STACK*>(infos);
  int count = 0;
  for (int i = 0; i < crypto.stackSize(stack); ++i) {
    if (static_cast<const X509_INFO*>(crypto.stackValue(stack, i))->x509) ++count;
  }
  crypto.stackFree(reinterpret_cast<OPENSSL_STACK*>(infos),
                   reinterpret_cast<OPENSSL_sk_freefunc>(crypto.infoFree));
  return count;
}

}  // namespace

Result<std::string, std::string> readTrustedRoots(const std::filesystem::path& file) {
  const std::string name = file.string();
  auto bytes = readWholeFile(file, kMaxTrustedRootsBytes);
  if (!bytes) {
    switch (bytes.error().kind) {
      case FileReadError::Kind::notFound:
        return Failure{name + ": no such certificate file"};
      case FileReadError::Kind::notRegularFile:
        return Failure{name + ": not a regular file"};
      case FileReadError::Kind::tooLarge:
        return Failure{name + ": larger than " + std::to_string(kMaxTrustedRootsBytes) +
                       " bytes, not a certificate file"};
      case FileReadError::Kind::cannotOpen:
      case FileReadError::Kind::readFailed:
        break;
    }
    return Failure{name + ": cannot read the certificate file"};
  }
  std::string pem(stringView(*bytes));
  const std::optional<int> count = certificateCount(pem);
  if (!count || *count == 0) return Failure{name + ": no PEM certificate in the file"};
  return pem;
}

}  // namespace platform::notifications
