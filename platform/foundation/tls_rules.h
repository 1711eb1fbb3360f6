#pragma once

#include <string>

struct ssl_ctx_st;

namespace platform {

// The platform's rules for a TLS server that media come from, held in the program whatever the system's
// OpenSSL configuration (OPENSSL_CONF) allows:
// - TLS 1.2 or later, forward-secret ciphers only (App Transport Security's default);
// - every certificate of the chain with an RSA key of 2048 bits or more, and signed with SHA-2 (the trusted
//   root's own signature excepted: nothing checks it);
// - the server's certificate names the host in its Subject Alternative Name (a name only in the CommonName is
//   not trusted); issued on or after 2019-07-01, it also carries the serverAuth extended key usage and is
//   valid for 825 days or fewer;
// - a stapled OCSP answer saying "revoked" fails the connection (no staple is no failure).
// The rules the server broke, as one line; written by the checks while the handshake runs.
struct TlsVerdict {
  std::string fault;
};

// Applies the rules to a fresh OpenSSL context before its handshake, and adds the PEM roots `extraRoots` to
// its store beside those already loaded. `verdict` must outlive the context's connections; each handshake
// must run on the thread that made the context (curl's easy interface does both). One line when it cannot.
std::string holdPlatformTlsRules(ssl_ctx_st* context, const std::string& extraRoots, TlsVerdict& verdict);

}  // namespace platform
