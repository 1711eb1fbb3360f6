/*
 * Loads or makes the PEM files of a private certificate authority and of the server certificate it
 * signs, all in one folder. localCredentials checks the folder and the way to it, then holds one
 * descriptor on it through which readOwn and writeOwn reach the files by bare name. The authority
 * is settled before the server pair, because its key both judges the stored server certificate and
 * signs a new one. Authority files that do not parse or match stop the start, while a server pair
 * that does not fit is made afresh. OpenSSL's reasons come from its error queue, emptied so that
 * an old error is not reported for a later step.
 */
#include "platform/apns_gateway/local_authority.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/owned_paths.h"
#include "platform/foundation/unique_fd.h"
#include "platform/foundation/uuid.h"

namespace platform::apns_gateway {
namespace {

// Names within the folder, looked up on each start. Changing one makes existing folders look as if
// that file were missing, and for either authority file that refuses the start.
constexpr const char* kAuthorityKey = "ca.key";
constexpr const char* kAuthorityCertificate = "ca.pem";
constexpr const char* kServerKey = "server.key";
constexpr const char* kServerCertificate = "server.pem";
// Ten years of 365 days, far longer than the server certificates, which can be replaced without
// clients having to trust anything new.
constexpr long kAuthorityDays = 3650;
// Within the 825 days clients accept from a private authority, and the 398 they accept from any.
constexpr long kServerDays = 397;
// A server certificate with less left than this is made again at start.
constexpr long kRenewalDays = 30;
// Checked before the buffer is allocated; it also keeps the sizes that keyFrom and certificateFrom
// cast to int well in range.
constexpr std::size_t kMaxPemBytes = 64 * 1024;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Reports the oldest queued OpenSSL error, usually the nearest to the cause, and drops the rest so
// they cannot turn up in a later message. An empty queue gives "no detail".
std::string tlsError(const std::string& doing) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = "no detail";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return doing + ": " + text;
}

// Reads errno at the time of the call, so it has to run before any cleanup that may change errno.
std::string systemError(const std::string& doing) { return doing + ": " + std::strerror(errno); }

// The file `name` of the folder, or none when it does not exist; refused when it is a link, not a regular
// file, another user's, writable by others, or (for a key) readable by them.
Result<std::optional<std::string>, std::string> readOwn(int folder, const std::filesystem::path& folderPath,
                                                        const char* name, bool secret) {
  // For messages and checkPrivate. The open itself goes through the folder's descriptor, so it
  // stays in the folder already checked even if the path is renamed.
  const std::filesystem::path path = folderPath / name;
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a FIFO of this name from
  // hanging the start before the regular-file test below.
  UniqueFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // Only ENOENT counts as absent. Any other error is a failure, so a key that merely cannot be
  // opened is not taken for missing and replaced.
  if (!fd && errno == ENOENT) return std::optional<std::string>();
  if (!fd) return Failure{systemError("cannot open " + path.string())};
  struct stat info {};
  // Asked of the open descriptor, not the path, so the answers hold for the very file that is read
  // below.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return Failure{"not a regular file: " + path.string()};
  if (auto checked = checkPrivate(fd.get(), path); !checked) return Failure{checked.error()};
  // 077 covers every group and other bit: 0600 passes, while 0640 leaves 040 and is refused.
  // Certificates are written 0644, so they are read with `secret` false.
  if (secret && (info.st_mode & 077) != 0)
    return Failure{path.string() + " may be read by others: a private key must be 0600"};
  if (static_cast<std::size_t>(info.st_size) > kMaxPemBytes) return Failure{path.string() + " is too large"};
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  // A read may return less than asked, so this goes on until the size seen by fstat is filled. An
  // empty file skips the loop and yields an empty string, which is not the same as none.
  while (filled < text.size()) {
    const ssize_t count = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return Failure{systemError("cannot read " + path.string())};
    filled += static_cast<std::size_t>(count);
  }
  return std::optional<std::string>(std::move(text));
}

// Writes `text` as the file `name` of the folder, mode `mode` whatever the umask, under a new name first so
// that a reader never sees half a key.
Result<void, std::string> writeOwn(int folder, const std::filesystem::path& folderPath, const char* name,
                                   const std::string& text, mode_t mode) {
  // In the same folder as the target, so the rename below stays on one filesystem and replaces the
  // old file in one step.
  const std::string staged = "." + std::string(name) + "." + randomUUIDString();
  UniqueFd fd(::openat(folder, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return Failure{systemError("cannot create a file in " + folderPath.string())};
  // The mode given to openat is cut by the umask (0644 under 077 becomes 0600), so it is set again
  // on the descriptor.
  bool written = ::fchmod(fd.get(), mode) == 0;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t count = ::write(fd.get(), text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) done += static_cast<std::size_t>(count);
  }
  // The data is flushed before the rename, so that after a crash the final name does not stand for
  // contents that never reached the disk.
  written = written && ::fsync(fd.get()) == 0;
  if (!written || ::renameat(folder, staged.c_str(), folder, name) != 0) {
    // Built before the unlink, which could overwrite errno.
    const std::string why = systemError("cannot write " + (folderPath / name).string());
    ::unlinkat(folder, staged.c_str(), 0);
    return Failure{why};
  }
  return {};
}

// Written without a cipher, so the file mode is what keeps the key private. The bytes belong to
// the BIO and are copied into the string before it is freed.
std::string pemOf(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pemOf(X509* certificate) {
  Bio bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(bio.get(), certificate);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// The BIO reads `pem` in place without copying it, so the text has to outlive the parse; `path`
// serves only the message.
Result<Key, std::string> keyFrom(const std::string& pem, const std::string& path) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!key) return Failure{tlsError("not a private key: " + path)};
  return key;
}

// Takes the first certificate in the text and does not look at what follows it.
Result<Certificate, std::string> certificateFrom(const std::string& pem, const std::string& path) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  if (!certificate) return Failure{tlsError("not a certificate: " + path)};
  return certificate;
}

// Accepts bare addresses only: "::1" is one, "[::1]" and "localhost" are not and are handled as
// DNS names. Sixteen bytes hold an IPv6 address, the larger of the two.
bool isIpAddress(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The names a server certificate carries: the listening host (unless it is the any-address, which no client
// dials), and the loopback names.
std::string subjectAltNames(const std::string& host) {
  std::string names = "IP:127.0.0.1,IP:::1,DNS:localhost";
  if (host.empty() || host == "0.0.0.0" || host == "::" || host == "127.0.0.1" || host == "::1" ||
      host == "localhost")
    return names;
  return names + "," + (isIpAddress(host) ? "IP:" : "DNS:") + host;
}

// Both checks return 1 for a match and a negative number on error, so comparing with 1 counts an
// error as not named.
bool names(X509* certificate, const std::string& host) {
  if (isIpAddress(host)) return X509_check_ip_asc(certificate, host.c_str(), 0) == 1;
  return X509_check_host(certificate, host.c_str(), host.size(), 0, nullptr) == 1;
}

// Whether a server certificate may be served again: signed by this authority, naming the host and the
// loopback, and far enough from its end.
bool stillServes(X509* server, EVP_PKEY* authorityKey, const std::string& host) {
  // Tests the signature alone, against the authority's public key; names and dates follow below. A
  // mismatch leaves errors queued, hence the clearing.
  if (X509_verify(server, authorityKey) != 1) {
    ERR_clear_error();
    return false;
  }
  // An empty host and the any-addresses are passed over because subjectAltNames leaves them out;
  // asking for them would make a new certificate on every start.
  for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"), host}) {
    if (!name.empty() && name != "0.0.0.0" && name != "::" && !names(server, name)) return false;
  }
  // The end must lie more than 30 days (2,592,000 seconds) ahead, so a 397-day certificate is
  // reused for about 367 days. X509_cmp_time returns 0 on error, which also counts as not serving.
  const std::time_t renewal = std::time(nullptr) + kRenewalDays * 24 * 3600;
  return X509_cmp_time(X509_get0_notAfter(server), const_cast<std::time_t*>(&renewal)) > 0;
}

Result<Key, std::string> newKey() {
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) return Failure{tlsError("cannot make a P-256 key")};
  return key;
}

// `value` is in OpenSSL's configuration syntax and is only borrowed, so its text has to live until
// issue returns.
struct Extension {
  int nid;
  const char* value;
};

// A certificate for `key` named `commonName`, issued by `issuer` with `issuerKey` (itself when none).
Result<Certificate, std::string> issue(EVP_PKEY* key, const std::string& commonName, X509* issuer,
                                       EVP_PKEY* issuerKey, long days,
                                       const std::vector<Extension>& extensions) {
  Certificate certificate(X509_new(), X509_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
  // The chain stops at the first step that fails, leaving its error for tlsError. The serial is
  // random, and its 127 bits fit 16 bytes with the top bit clear, so it stays positive. The start
  // is an hour back and the end counts from now: a server certificate spans 397 days and an hour,
  // still under 398 days.
  bool made = certificate && serial && X509_set_version(certificate.get(), X509_VERSION_3) == 1 &&
              BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) != nullptr &&
              // An hour back, for clients whose clock is a little behind.
              X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr &&
              X509_time_adj_ex(X509_getm_notAfter(certificate.get()), static_cast<int>(days), 0, nullptr) !=
                  nullptr &&
              X509_set_pubkey(certificate.get(), key) == 1;
  // Points into the certificate, which goes on owning it.
  X509_NAME* subject = made ? X509_get_subject_name(certificate.get()) : nullptr;
  // The issuer name is set last because a self-signed certificate copies its own subject, which
  // must be complete by then.
  made = made &&
         X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>("widget-host apns"), -1, -1,
                                    0) == 1 &&
         X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                                    0) == 1 &&
         X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : subject) == 1;
  if (!made) return Failure{tlsError("cannot make the certificate " + commonName)};
  X509V3_CTX context;
  // Gives the extension builder both certificates: "hash" is computed from the subject's public
  // key, set above, and "keyid:always" copies the issuer's key identifier, so the authority has to
  // carry one.
  X509V3_set_ctx(&context, issuer ? issuer : certificate.get(), certificate.get(), nullptr, nullptr, 0);
  for (const Extension& wanted : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, wanted.nid, wanted.value);
    const bool added = extension && X509_add_ext(certificate.get(), extension, -1) == 1;
    // X509_add_ext stores a copy, so the original is freed whether or not it was added; freeing
    // null does nothing.
    X509_EXTENSION_free(extension);
    if (!added) return Failure{tlsError(std::string("cannot add ") + OBJ_nid2sn(wanted.nid))};
  }
  // Comes last because the signature covers the names, dates and extensions; a later change would
  // break it.
  if (X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
    return Failure{tlsError("cannot sign the certificate " + commonName)};
  return certificate;
}

}  // namespace

// A failure part-way leaves what was already written: if the server pair fails after a new
// authority was stored, the next start finds and reuses that authority.
Result<LocalCredentials, std::string> localCredentials(const std::filesystem::path& folder,
                                                       const std::string& host) {
  if (auto created = createPrivateFolders(folder); !created) return Failure{created.error()};
  // The state folder above too: whoever could rename either could swap in the CA a client is told to trust.
  if (auto chain = checkPrivateChain(folder / kAuthorityCertificate, folder.parent_path()); !chain)
    return Failure{"refusing the state folder: " + chain.error()};
  // O_NOFOLLOW and O_DIRECTORY refuse a link or anything but a folder as the last part of the
  // path. The checks below are made on this descriptor, the one all the files are then reached
  // through.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return Failure{systemError("cannot open the state folder " + folder.string())};
  if (auto checked = checkPrivate(fd.get(), folder); !checked)
    return Failure{"refusing the state folder: " + checked.error()};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || (info.st_mode & 077) != 0)
    return Failure{"the state folder " + folder.string() + " holds private keys: it must be 0700"};
  // Borrowed from `fd`, which stays open until the function returns.
  const int dir = fd.get();
  LocalCredentials credentials{folder / kAuthorityCertificate, folder / kServerCertificate,
                               folder / kServerKey, false};

  // Two layers: a failed Result means the file was refused, an empty optional inside a good one
  // means it does not exist.
  auto authorityKeyText = readOwn(dir, folder, kAuthorityKey, true);
  if (!authorityKeyText) return Failure{authorityKeyText.error()};
  auto authorityText = readOwn(dir, folder, kAuthorityCertificate, false);
  if (!authorityText) return Failure{authorityText.error()};
  // Both or neither. Half an authority stops the start, because making a new one over it would cut
  // off clients that trust the old.
  if (authorityKeyText->has_value() != authorityText->has_value())
    return Failure{"the state folder " + folder.string() + " has one of " + kAuthorityKey + " and " +
                   kAuthorityCertificate + " without the other: remove it to make a new authority"};

  Key authorityKey(nullptr, EVP_PKEY_free);
  Certificate authority(nullptr, X509_free);
  if (authorityKeyText->has_value()) {
    auto key = keyFrom(**authorityKeyText, (folder / kAuthorityKey).string());
    if (!key) return Failure{key.error()};
    auto certificate = certificateFrom(**authorityText, credentials.authority.string());
    if (!certificate) return Failure{certificate.error()};
    // A key that does not belong to the certificate would sign server certificates that clients
    // holding that certificate reject.
    if (X509_check_private_key(certificate->get(), key->get()) != 1)
      return Failure{
          tlsError(credentials.authority.string() + " is not the certificate of " + kAuthorityKey)};
    authorityKey = std::move(key).value();
    authority = std::move(certificate).value();
  } else {
    auto key = newKey();
    if (!key) return Failure{key.error()};
    // With no issuer the certificate signs itself. pathlen:0 lets it sign server certificates but
    // no further authorities beneath it.
    auto certificate = issue(key->get(), "widget-host apns local authority", nullptr, nullptr, kAuthorityDays,
                             {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                              {NID_key_usage, "critical,keyCertSign,cRLSign"},
                              {NID_subject_key_identifier, "hash"}});
    if (!certificate) return Failure{certificate.error()};
    // The key first: a folder with a certificate and no key is refused above, one with a key alone too.
    if (auto written = writeOwn(dir, folder, kAuthorityKey, pemOf(key->get()), 0600); !written)
      return Failure{written.error()};
    if (auto written = writeOwn(dir, folder, kAuthorityCertificate, pemOf(certificate->get()), 0644);
        !written)
      return Failure{written.error()};
    authorityKey = std::move(key).value();
    authority = std::move(certificate).value();
    // Set only once both files are in place.
    credentials.madeAuthority = true;
  }

  auto serverKeyText = readOwn(dir, folder, kServerKey, true);
  if (!serverKeyText) return Failure{serverKeyText.error()};
  auto serverText = readOwn(dir, folder, kServerCertificate, false);
  if (!serverText) return Failure{serverText.error()};
  // Unlike the authority, a missing half, unparsable text or a mismatch is no failure here:
  // control falls through and both files are made again.
  if (serverKeyText->has_value() && serverText->has_value()) {
    auto key = keyFrom(**serverKeyText, credentials.key.string());
    auto certificate = certificateFrom(**serverText, credentials.certificate.string());
    if (key && certificate && X509_check_private_key(certificate->get(), key->get()) == 1 &&
        stillServes(certificate->get(), authorityKey.get(), host))
      return credentials;
    // The failed attempts may have queued errors that a later tlsError would report as its own.
    ERR_clear_error();
  }
  auto key = newKey();
  if (!key) return Failure{key.error()};
  // Kept in a variable because the extension list below holds only a pointer to its text.
  const std::string altNames = subjectAltNames(host);
  auto certificate =
      issue(key->get(), host.empty() ? "localhost" : host, authority.get(), authorityKey.get(), kServerDays,
            {{NID_basic_constraints, "critical,CA:FALSE"},
             {NID_key_usage, "critical,digitalSignature"},
             {NID_ext_key_usage, "serverAuth"},
             {NID_subject_alt_name, altNames.c_str()},
             {NID_subject_key_identifier, "hash"},
             {NID_authority_key_identifier, "keyid:always"}});
  if (!certificate) return Failure{certificate.error()};
  // Each rename is whole, but the two together are not. Stopping in between leaves a new key
  // beside an old certificate or none, which the next start notices and replaces.
  if (auto written = writeOwn(dir, folder, kServerKey, pemOf(key->get()), 0600); !written)
    return Failure{written.error()};
  if (auto written = writeOwn(dir, folder, kServerCertificate, pemOf(certificate->get()), 0644); !written)
    return Failure{written.error()};
  return credentials;
}

}  // namespace platform::apns_gateway
