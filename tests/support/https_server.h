#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testing_support {

// A throwaway HTTPS file server on 127.0.0.1 for tests: `openssl` makes a self-signed certificate for
// 127.0.0.1, and Python's http.server serves `root` over TLS with it on an ephemeral port. Stopped at
// destruction.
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

}  // namespace testing_support
