#include "platform/notifications/trusted_roots.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

#include "platform/foundation/file_read.h"

namespace platform::notifications {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct InfoStackDeleter {
  void operator()(STACK_OF(X509_INFO) * infos) const { sk_X509_INFO_pop_free(infos, X509_INFO_free); }
};

// How many certificates the PEM text holds, as the TLS library reads a bundle given to it in memory; none
// when a PEM block in it is malformed.
std::optional<int> certificateCount(const std::string& pem) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return std::nullopt;
  std::unique_ptr<STACK_OF(X509_INFO), InfoStackDeleter> infos(
      PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();  // the reader leaves "no start line" behind even on success
  if (!infos) return std::nullopt;
  int count = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
    if (sk_X509_INFO_value(infos.get(), i)->x509) ++count;
  }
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
