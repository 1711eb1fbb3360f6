#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/http_server.h"
#include "tests/support/https_server.h"

namespace testing_support {

// One way a server can ask to be trusted, and what the platform says to it.
struct TrustCase {
  std::string name;
  std::string url;     // where the media is asked for
  bool trusted;        // the platform reads it
  std::string reason;  // when not: a part of the line that says why
};

// Real TLS servers on 127.0.0.1, one per way of breaking the platform's trust rules, each serving the same
// bytes at /cover.png with a certificate from a private authority (`rootFile`), and a plain http server.
// The programs are run with `environment`: an OpenSSL configuration that would allow every one of them, so
// that only the programs' own rules refuse.
class TrustScenarios {
 public:
  TrustScenarios(const std::filesystem::path& folder, const std::string& bytes);
  const std::vector<TrustCase>& cases() const { return cases_; }
  const std::filesystem::path& rootFile() const { return authority_.rootFile(); }
  const std::vector<std::string>& environment() const { return environment_; }
  HttpServer& plain() { return plain_; }

 private:
  TestCertificateAuthority authority_;
  HttpServer plain_;
  std::vector<std::unique_ptr<TlsTestServer>> servers_;
  std::vector<TrustCase> cases_;
  std::vector<std::string> environment_;
};

}  // namespace testing_support
