#include "platform/foundation/openssl_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

// OpenSSL's ABI names since 3.0, the ones Debian's libcurl4 is built against.
constexpr const char* kCryptoSoname = "libcrypto.so.3";
constexpr const char* kSslSoname = "libssl.so.3";

struct Resolver {
  void* crypto;
  void* ssl;
  std::string missing;

  template <typename Function>
  void operator()(const char* name, Function& out) {
    void* found = dlsym(crypto, name);
    if (!found) found = dlsym(ssl, name);
    out = reinterpret_cast<Function>(found);
    if (!out && missing.empty()) missing = name;
  }
};

Result<const OpenSslLibrary*, std::string> openOpenSsl() {
  // Never closed: certificates and contexts made through it live as long as the transfers that use them.
  void* crypto = dlopen(kCryptoSoname, RTLD_NOW | RTLD_LOCAL);
  if (!crypto) return Failure{std::string("cannot load ") + kCryptoSoname + ": " + dlerror()};
  void* ssl = dlopen(kSslSoname, RTLD_NOW | RTLD_LOCAL);
  if (!ssl) return Failure{std::string("cannot load ") + kSslSoname + ": " + dlerror()};
  static OpenSslLibrary l{};
  Resolver r{crypto, ssl, {}};
  r("BIO_new_mem_buf", l.bioNewMemBuf);
  r("BIO_free", l.bioFree);
  r("PEM_X509_INFO_read_bio", l.readInfos);
  r("X509_INFO_free", l.infoFree);
  r("OPENSSL_sk_num", l.stackSize);
  r("OPENSSL_sk_value", l.stackValue);
  r("OPENSSL_sk_pop_free", l.stackFree);
  r("ERR_clear_error", l.clearErrors);
  r("X509_STORE_add_cert", l.storeAddCert);
  r("X509_STORE_CTX_get_current_cert", l.storeCurrentCert);
  r("X509_STORE_CTX_get_error_depth", l.storeErrorDepth);
  r("X509_STORE_CTX_get_error", l.storeError);
  r("X509_STORE_CTX_set_error", l.storeSetError);
  r("X509_verify_cert_error_string", l.verifyErrorText);
  r("X509_get0_pubkey", l.publicKey);
  r("EVP_PKEY_get_base_id", l.keyType);
  r("EVP_PKEY_get_bits", l.keyBits);
  r("X509_get_signature_nid", l.signatureNid);
  r("X509_get_signature_info", l.signatureInfo);
  r("X509_get_ext_d2i", l.extension);
  r("GENERAL_NAMES_free", l.generalNamesFree);
  r("X509_get_ext_by_NID", l.extensionIndex);
  r("X509_get_extended_key_usage", l.extendedKeyUsage);
  r("X509_get_extension_flags", l.extensionFlags);
  r("X509_get0_notBefore", l.notBefore);
  r("X509_get0_notAfter", l.notAfter);
  r("X509_cmp_time", l.compareTime);
  r("ASN1_TIME_diff", l.timeDifference);
  r("X509_get_serialNumber", l.serialNumber);
  r("ASN1_INTEGER_cmp", l.integerCompare);
  r("d2i_OCSP_RESPONSE", l.readOcspResponse);
  r("OCSP_RESPONSE_free", l.ocspResponseFree);
  r("OCSP_response_status", l.ocspResponseStatus);
  r("OCSP_response_get1_basic", l.ocspBasic);
  r("OCSP_BASICRESP_free", l.ocspBasicFree);
  r("OCSP_resp_count", l.ocspCount);
  r("OCSP_resp_get0", l.ocspSingle);
  r("OCSP_single_get0_status", l.ocspSingleStatus);
  r("OCSP_SINGLERESP_get0_id", l.ocspSingleId);
  r("OCSP_id_get0_info", l.ocspIdInfo);
  r("SSL_CTX_ctrl", l.contextControl);
  r("SSL_CTX_callback_ctrl", l.contextCallbackControl);
  r("SSL_CTX_set_security_level", l.setSecurityLevel);
  r("SSL_CTX_set_cipher_list", l.setCipherList);
  r("SSL_CTX_get_cert_store", l.certificateStore);
  r("SSL_CTX_set_verify", l.setVerify);
  r("SSL_ctrl", l.control);
  r("SSL_get0_peer_certificate", l.peerCertificate);
  if (!r.missing.empty()) return Failure{"OpenSSL lacks " + r.missing};
  return &l;
}

}  // namespace

Result<const OpenSslLibrary*, std::string> loadOpenSsl() {
  static const Result<const OpenSslLibrary*, std::string> loaded = openOpenSsl();
  return loaded;
}

bool forEachPemCertificate(const OpenSslLibrary& openssl, const std::string& pem,
                           const std::function<void(X509*)>& use) {
  BIO* bio = openssl.bioNewMemBuf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return false;
  STACK_OF(X509_INFO)* infos = openssl.readInfos(bio, nullptr, nullptr, nullptr);
  openssl.bioFree(bio);
  openssl.clearErrors();  // the reader leaves "no start line" behind even on success
  if (!infos) return false;
  const auto* stack = reinterpret_cast<const OPENSSL_STACK*>(infos);
  for (int i = 0; i < openssl.stackSize(stack); ++i) {
    if (X509* certificate = static_cast<const X509_INFO*>(openssl.stackValue(stack, i))->x509)
      use(certificate);
  }
  openssl.stackFree(reinterpret_cast<OPENSSL_STACK*>(infos),
                    reinterpret_cast<OPENSSL_sk_freefunc>(openssl.infoFree));
  return true;
}

}  // namespace platform
