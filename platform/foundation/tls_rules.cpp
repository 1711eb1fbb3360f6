#include "platform/foundation/tls_rules.h"

#include <ctime>

#include "platform/foundation/openssl_library.h"

namespace platform {
namespace {

// The platform's rules, from its published requirements for trusted certificates (iOS 13 and later) and App
// Transport Security's default.
constexpr int kMinRsaBits = 2048;
constexpr int kMaxValidityDays = 825;
constexpr std::time_t kStricterRulesFrom = 1561939200;  // 2019-07-01T00:00:00Z: EKU and validity rules
// TLS 1.2 suites with an ephemeral key exchange; TLS 1.3's are all forward-secret.
constexpr const char* kForwardSecretCiphers =
    "ECDHE+AESGCM:ECDHE+CHACHA20:ECDHE+AES:DHE+AESGCM:DHE+CHACHA20:!aNULL:!eNULL";
// 112-bit security: no RSA or DH key under 2048 bits, no SHA-1 or MD5 signature, in the handshake too.
constexpr int kSecurityLevel = 2;

// OpenSSL's callbacks take no argument of ours; the handshake runs on the thread that set up the context.
thread_local TlsVerdict* currentVerdict = nullptr;
thread_local const OpenSslLibrary* openssl = nullptr;

int refuse(X509_STORE_CTX* store, const std::string& why) {
  if (currentVerdict && currentVerdict->fault.empty()) currentVerdict->fault = why;
  openssl->storeSetError(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

bool isSha2(int digest) {
  return digest == NID_sha224 || digest == NID_sha256 || digest == NID_sha384 || digest == NID_sha512 ||
         digest == NID_sha512_224 || digest == NID_sha512_256;
}

bool namesHostInAltName(X509* certificate) {
  auto* names =
      static_cast<GENERAL_NAMES*>(openssl->extension(certificate, NID_subject_alt_name, nullptr, nullptr));
  if (!names) return false;
  const auto* stack = reinterpret_cast<const OPENSSL_STACK*>(names);
  bool found = false;
  for (int i = 0; i < openssl->stackSize(stack); ++i) {
    const int type = static_cast<const GENERAL_NAME*>(openssl->stackValue(stack, i))->type;
    found = found || type == GEN_DNS || type == GEN_IPADD;
  }
  openssl->generalNamesFree(names);
  return found;
}

// The leaf's own rules; empty when it keeps them.
std::string leafFault(X509* leaf) {
  if (!namesHostInAltName(leaf))
    return "the certificate names its host only in the CommonName, not in a "
           "Subject Alternative Name";
  std::time_t from = kStricterRulesFrom;
  if (openssl->compareTime(openssl->notBefore(leaf), &from) <= 0) return {};
  if (openssl->extensionIndex(leaf, NID_ext_key_usage, -1) < 0 ||
      (openssl->extendedKeyUsage(leaf) & XKU_SSL_SERVER) == 0) {
    return "the certificate lacks the serverAuth extended key usage";
  }
  int days = 0, seconds = 0;
  if (!openssl->timeDifference(&days, &seconds, openssl->notBefore(leaf), openssl->notAfter(leaf)) ||
      days > kMaxValidityDays || (days == kMaxValidityDays && seconds > 0)) {
    return "the certificate is valid for more than " + std::to_string(kMaxValidityDays) + " days";
  }
  return {};
}

int verifyCertificate(int preverified, X509_STORE_CTX* store) {
  const int depth = openssl->storeErrorDepth(store);
  const std::string where =
      depth == 0 ? "the server's certificate" : "a CA certificate (depth " + std::to_string(depth) + ")";
  if (!preverified) {
    return refuse(store, where + ": " + openssl->verifyErrorText(openssl->storeError(store)));
  }
  X509* certificate = openssl->storeCurrentCert(store);
  const EVP_PKEY* key = openssl->publicKey(certificate);
  if (key && openssl->keyType(key) == EVP_PKEY_RSA && openssl->keyBits(key) < kMinRsaBits) {
    return refuse(store, where + " has an RSA key of " + std::to_string(openssl->keyBits(key)) + " bits (" +
                             std::to_string(kMinRsaBits) + " at least)");
  }
  int digest = NID_undef;
  const bool selfSigned = (openssl->extensionFlags(certificate) & EXFLAG_SS) != 0;
  if (!selfSigned &&
      (!openssl->signatureInfo(certificate, &digest, nullptr, nullptr, nullptr) || !isSha2(digest))) {
    return refuse(store, where + " is not signed with SHA-2");
  }
  if (depth == 0) {
    if (std::string fault = leafFault(certificate); !fault.empty()) return refuse(store, fault);
  }
  return 1;
}

// A stapled OCSP answer that says the server's certificate is revoked fails the handshake. Its signature is
// not checked: a forged "revoked" can only stop a connection, which whoever forges it can do anyway.
int checkStapledStatus(SSL* connection, void*) {
  const unsigned char* bytes = nullptr;
  const long length = openssl->control(connection, SSL_CTRL_GET_TLSEXT_STATUS_REQ_OCSP_RESP, 0, &bytes);
  if (length <= 0 || !bytes) return 1;
  OCSP_RESPONSE* response = openssl->readOcspResponse(nullptr, &bytes, length);
  if (!response) return 1;
  bool revoked = false;
  OCSP_BASICRESP* basic = openssl->ocspResponseStatus(response) == OCSP_RESPONSE_STATUS_SUCCESSFUL
                              ? openssl->ocspBasic(response)
                              : nullptr;
  X509* leaf = openssl->peerCertificate(connection);
  for (int i = 0; basic && leaf && i < openssl->ocspCount(basic); ++i) {
    OCSP_SINGLERESP* single = openssl->ocspSingle(basic, i);
    if (openssl->ocspSingleStatus(single, nullptr, nullptr, nullptr, nullptr) != V_OCSP_CERTSTATUS_REVOKED)
      continue;
    ASN1_INTEGER* serial = nullptr;
    openssl->ocspIdInfo(nullptr, nullptr, nullptr, &serial,
                        const_cast<OCSP_CERTID*>(openssl->ocspSingleId(single)));
    revoked = revoked || (serial && openssl->integerCompare(serial, openssl->serialNumber(leaf)) == 0);
  }
  if (basic) openssl->ocspBasicFree(basic);
  openssl->ocspResponseFree(response);
  if (revoked && currentVerdict && currentVerdict->fault.empty())
    currentVerdict->fault = "the server's stapled OCSP answer says its certificate is revoked";
  return revoked ? 0 : 1;
}

std::string addRoots(SSL_CTX* context, const std::string& pem) {
  X509_STORE* roots = openssl->certificateStore(context);
  // A root the store holds already (the same one in the system's bundle) is no error.
  const bool read =
      forEachPemCertificate(*openssl, pem, [&](X509* root) { (void)openssl->storeAddCert(roots, root); });
  openssl->clearErrors();
  return read ? std::string() : "the extra trusted roots cannot be read";
}

}  // namespace

std::string holdPlatformTlsRules(ssl_ctx_st* context, const std::string& extraRoots, TlsVerdict& verdict) {
  auto library = loadOpenSsl();
  if (!library) return library.error();
  openssl = *library;
  currentVerdict = &verdict;
  if (openssl->contextControl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr) != 1 ||
      openssl->setCipherList(context, kForwardSecretCiphers) != 1) {
    openssl->clearErrors();
    return "the TLS floor cannot be set";
  }
  openssl->setSecurityLevel(context, kSecurityLevel);
  openssl->setVerify(context, SSL_VERIFY_PEER, verifyCertificate);
  openssl->contextControl(context, SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE, TLSEXT_STATUSTYPE_ocsp, nullptr);
  openssl->contextCallbackControl(context, SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB,
                                  reinterpret_cast<void (*)()>(checkStapledStatus));
  return extraRoots.empty() ? std::string() : addRoots(context, extraRoots);
}

}  // namespace platform
