#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A throwaway HTTPS file server on 127.0.0.1 for tests: `openssl` makes a self-signed certificate for
// 127.0.0.1, and Python's http.server serves `root` over TLS with it on an ephemeral port. Stopped at
// destruction, and after two minutes whatever happens.
class HttpsFileServer {
 public:
  explicit HttpsFileServer(const std::filesystem::path& root);
  ~HttpsFileServer();
  HttpsFileServer(const HttpsFileServer&) = delete;
  HttpsFileServer& operator=(const HttpsFileServer&) = delete;

  // "https://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  // The server's certificate (PEM), which is its own root.
  const std::filesystem::path& certificateFile() const { return certificate_; }

 private:
  std::filesystem::path certificate_, key_;
  int pid_ = -1;
  std::uint16_t port_ = 0;
};

// A certificate and its key, in PEM files.
struct TestCredential {
  std::filesystem::path certificate, key;
  int serial = 0;
};

// How a server certificate for 127.0.0.1 departs from the platform's rules (none by default).
struct LeafFlaws {
  bool altName = true;            // false: the address only in the CommonName
  std::string key = "ec";         // an `openssl req -newkey` argument: "ec" (P-256), "rsa:1024", ...
  std::string digest = "sha256";  // the CA's signature hash: "sha1" is too weak
  bool serverAuth = true;         // false: no extended key usage at all
  int days = 30;                  // validity: more than 825 is too long
};

// A private certificate authority made with the `openssl` command in `folder`: a root (P-256, SHA-256), the
// server certificates it issues, and stapled OCSP answers about them.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(std::filesystem::path folder);
  const std::filesystem::path& rootFile() const { return root_.certificate; }
  // A certificate for 127.0.0.1 with the given flaws.
  TestCredential issue(const std::string& name, const LeafFlaws& flaws = {});
  // A signed OCSP answer (DER) saying that `credential`'s certificate is revoked, or good.
  std::filesystem::path status(const TestCredential& credential, bool revoked);

 private:
  std::filesystem::path folder_;
  TestCredential root_;
  // Serials in hex have an even number of digits, as `openssl ocsp -index` writes them.
  int nextSerial_ = 0x1001;
};

// How a test TLS server behaves beyond serving its folder.
struct TlsServerSettings {
  bool tls10Only = false;  // speaks TLS 1.0 and nothing newer, with any cipher
  std::vector<std::pair<std::string, std::string>> redirects;  // path -> Location of a 302
  std::filesystem::path stapledStatus;  // an OCSP answer stapled to every handshake (openssl s_server)
};

// A TLS server on 127.0.0.1 and an ephemeral port serving the files of `root` with `credential`, whatever its
// key and signature, with any cipher: Python's http.server, or `openssl s_server -WWW` to staple an OCSP
// answer. Stopped at destruction, and after two minutes whatever happens.
class TlsTestServer {
 public:
  TlsTestServer(const std::filesystem::path& root, const TestCredential& credential,
                const TlsServerSettings& settings = {});
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  // "https://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;

 private:
  int pid_ = -1;
  std::uint16_t port_ = 0;
};

// An HTTP proxy on 127.0.0.1 and an ephemeral port that tunnels CONNECT requests (and refuses every other
// method), noting each request line. Stopped at destruction, and after two minutes whatever happens.
class ConnectProxy {
 public:
  explicit ConnectProxy(std::filesystem::path log);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  // "http://127.0.0.1:<port>".
  std::string url() const;
  // The request lines received so far ("CONNECT 127.0.0.1:8080 HTTP/1.1").
  std::vector<std::string> requests() const;

 private:
  std::filesystem::path log_;
  int pid_ = -1;
  std::uint16_t port_ = 0;
};

// An OpenSSL configuration as lax as a system's can be (TLS 1.0, security level 0), written to `file`: what
// the programs must not follow. Returns "OPENSSL_CONF=<file>".
std::string laxOpenSslConfiguration(const std::filesystem::path& file);

}  // namespace testing_support
