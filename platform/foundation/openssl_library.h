#pragma once

#include <openssl/err.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <functional>
#include <string>

#include "platform/foundation/result.h"

namespace platform {

// The OpenSSL entry points our certificate checks use, resolved from the libraries libcurl already loads:
// linking them would cost every start of every program (a `widget-host list` makes no transfer) 21,000
// relocations. The stack helpers are OpenSSL's untyped ones, which its typed macros call.
struct OpenSslLibrary {
  decltype(&BIO_new_mem_buf) bioNewMemBuf;
  decltype(&BIO_free) bioFree;
  decltype(&PEM_X509_INFO_read_bio) readInfos;
  decltype(&X509_INFO_free) infoFree;
  decltype(&OPENSSL_sk_num) stackSize;
  decltype(&OPENSSL_sk_value) stackValue;
  decltype(&OPENSSL_sk_pop_free) stackFree;
  decltype(&ERR_clear_error) clearErrors;
  decltype(&X509_STORE_add_cert) storeAddCert;
  decltype(&X509_STORE_CTX_get_current_cert) storeCurrentCert;
  decltype(&X509_STORE_CTX_get_error_depth) storeErrorDepth;
  decltype(&X509_STORE_CTX_get_error) storeError;
  decltype(&X509_STORE_CTX_set_error) storeSetError;
  decltype(&X509_verify_cert_error_string) verifyErrorText;
  decltype(&X509_get0_pubkey) publicKey;
  decltype(&EVP_PKEY_get_base_id) keyType;
  decltype(&EVP_PKEY_get_bits) keyBits;
  decltype(&X509_get_signature_nid) signatureNid;
  decltype(&X509_get_signature_info) signatureInfo;
  decltype(&X509_get_ext_d2i) extension;
  decltype(&GENERAL_NAMES_free) generalNamesFree;
  decltype(&X509_get_ext_by_NID) extensionIndex;
  decltype(&X509_get_extended_key_usage) extendedKeyUsage;
  decltype(&X509_get_extension_flags) extensionFlags;
  decltype(&X509_get0_notBefore) notBefore;
  decltype(&X509_get0_notAfter) notAfter;
  decltype(&X509_cmp_time) compareTime;
  decltype(&ASN1_TIME_diff) timeDifference;
  decltype(&X509_get_serialNumber) serialNumber;
  decltype(&ASN1_INTEGER_cmp) integerCompare;
  decltype(&d2i_OCSP_RESPONSE) readOcspResponse;
  decltype(&OCSP_RESPONSE_free) ocspResponseFree;
  decltype(&OCSP_response_status) ocspResponseStatus;
  decltype(&OCSP_response_get1_basic) ocspBasic;
  decltype(&OCSP_BASICRESP_free) ocspBasicFree;
  decltype(&OCSP_resp_count) ocspCount;
  decltype(&OCSP_resp_get0) ocspSingle;
  decltype(&OCSP_single_get0_status) ocspSingleStatus;
  decltype(&OCSP_SINGLERESP_get0_id) ocspSingleId;
  decltype(&OCSP_id_get0_info) ocspIdInfo;
  decltype(&SSL_CTX_ctrl) contextControl;
  decltype(&SSL_CTX_callback_ctrl) contextCallbackControl;
  decltype(&SSL_CTX_set_security_level) setSecurityLevel;
  decltype(&SSL_CTX_set_cipher_list) setCipherList;
  decltype(&SSL_CTX_get_cert_store) certificateStore;
  decltype(&SSL_CTX_set_verify) setVerify;
  decltype(&SSL_ctrl) control;
  decltype(&SSL_get0_peer_certificate) peerCertificate;
};

// Resolves the entry points once for the process; later calls return the same library or the same error.
Result<const OpenSslLibrary*, std::string> loadOpenSsl();

// Hands each certificate of the PEM text to `use`, read as the TLS library reads a bundle given to it in
// memory; false when a PEM block in it is malformed (then `use` is not called).
bool forEachPemCertificate(const OpenSslLibrary& openssl, const std::string& pem,
                           const std::function<void(X509*)>& use);

}  // namespace platform
