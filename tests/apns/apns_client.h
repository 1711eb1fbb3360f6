#pragma once

// What a backend's APNs client does, for the gateway's tests: provider tokens signed with a .p8 key, and
// requests over HTTP/2 and TLS that trust only the gateway's authority.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace apns_testing {

// SHA-256 of `bytes` in lower-case hex, as `sha256sum` prints it.
std::string sha256Hex(const std::string& bytes);

// A new P-256 private key in PKCS #8 PEM, as a developer account hands out .p8 files.
void writeSigningKey(const std::filesystem::path& path);

// An ES256 provider token: header {"alg": "ES256", "kid"}, claims {"iss": team, "iat"}, signed with the key.
std::string providerToken(const std::filesystem::path& key, const std::string& keyId, const std::string& team,
                          long long issuedAt);

struct H2Reply {
  long status = 0;  // 0: no answer (`error` says why)
  bool http2 = false;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string error;

  std::string header(const std::string& name) const;
};

// Requests over one HTTP/2 connection (TLS, ALPN h2), trusting `caFile` alone, as a provider keeps one
// connection open for many pushes.
class H2Session {
 public:
  explicit H2Session(std::filesystem::path caFile);
  ~H2Session();
  H2Session(const H2Session&) = delete;
  H2Session& operator=(const H2Session&) = delete;

  // `headers` as "name: value".
  H2Reply call(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
               const std::string& body);
  // How many connections the session opened so far.
  long connectionsOpened() const { return connections_; }

 private:
  std::filesystem::path caFile_;
  void* curl_ = nullptr;
  long connections_ = 0;
};

// One request on a connection of its own.
H2Reply h2Call(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
               const std::string& body, const std::filesystem::path& caFile);

}  // namespace apns_testing

namespace apns_testing {

// HTTP/2 frames written by hand, for the floods a real client never sends.
std::string pingFrame(unsigned counter);
// HEADERS opening stream `id` (GET /, no END_STREAM) and at once RST_STREAM(CANCEL) on it: the rapid reset.
std::string openAndResetFrames(unsigned id);

// Connects to the gateway at `url` over TLS with ALPN h2 (trusting `caFile`), sends the client preface, an
// empty SETTINGS frame and `frames`, and reads until the server closes the connection or `seconds` pass:
// whether it closed it.
bool serverClosesAfter(const std::string& url, const std::string& frames, const std::filesystem::path& caFile,
                       int seconds = 5);

// A plain TCP connection to `url`'s port that sends nothing, holding a connection slot until closed.
class SilentConnection {
 public:
  explicit SilentConnection(const std::string& url);
  ~SilentConnection();
  SilentConnection(const SilentConnection&) = delete;
  SilentConnection& operator=(const SilentConnection&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace apns_testing
