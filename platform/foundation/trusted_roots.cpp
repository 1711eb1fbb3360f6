/*
 * Reads a size-capped file of extra PEM roots and returns its text unchanged once the text has
 * passed a trial parse. The parse only counts certificates and keeps none of them, so the caller
 * gets text to load again. Problems with the file come back as messages that start with its path,
 * while a failure to load OpenSSL is thrown and passes straight through.
 */
#include "platform/foundation/trusted_roots.h"

#include <optional>

#include "platform/foundation/exit_status.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/openssl_library.h"

namespace platform {
namespace {

const OpenSslLibrary& loadCrypto() {
  auto library = loadOpenSsl();
  if (!library) throw BuildFault(library.error());
  return **library;
}

// How many certificates the PEM text holds; none when a PEM block in it is malformed.
std::optional<int> certificateCount(const std::string& pem) {
  int count = 0;
  if (!forEachPemCertificate(loadCrypto(), pem, [&count](X509*) { ++count; })) return std::nullopt;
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
  // A malformed block gives no count and a file without certificates gives zero; both are refused
  // with one message.
  if (!count || *count == 0) return Failure{name + ": no PEM certificate in the file"};
  return pem;
}

}  // namespace platform
