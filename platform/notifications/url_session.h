#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"

namespace platform::notifications {

// What the server said about a finished transfer (`HTTPURLResponse`).
struct URLResponse {
  URL url;  // after redirects
  long statusCode = 0;
  std::string mimeType;
};

// Why a transfer failed, with the platform's URL error codes (NSURLErrorDomain).
struct DownloadError {
  enum Code : int {
    unknown = -1,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    httpTooManyRedirects = -1007,
    appTransportSecurityRequiresSecureConnection = -1022,
    dataLengthExceedsMaximum = -1103,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
    cannotCreateFile = -3000,
    cannotWriteToFile = -3003,
  };
  Code code = unknown;
  std::string description;
};

// Called exactly once per download task, on a thread of the download machinery: the temporary file's location
// and the response on success, an error (and no location) on failure. The temporary file is deleted when the
// completion returns, so the completion must move it to keep it.
using DownloadCompletion = std::function<void(
    std::optional<URL> location, std::optional<URLResponse> response, std::optional<DownloadError> error)>;

// Process-wide settings that the extension runtime gives every session: where temporary files go and extra
// trusted root certificates (a test's own authority) beside the system's.
struct DownloadEnvironment {
  std::string temporaryDirectory;  // empty: the system's temporary folder
  std::string extraTrustedRoots;   // PEM text, checked by readTrustedRoots, trusted beside the system's roots
};
void setDownloadEnvironment(DownloadEnvironment environment);

// Settings of a session (`URLSessionConfiguration`).
struct URLSessionConfiguration {
  // The default settings, with the process's download environment.
  static URLSessionConfiguration defaultSessionConfiguration();

  double timeoutIntervalForRequest = 60;              // seconds without progress before a transfer fails
  long maximumRedirects = 5;                          // redirects followed before failing
  std::optional<std::uint64_t> maximumDownloadBytes;  // bodies longer than this fail early, none: no cap
  DownloadEnvironment environment;
};

// One download (`URLSessionDownloadTask`); nothing happens until `resume`.
class URLSessionDownloadTask {
 public:
  URLSessionDownloadTask(URL url, URLSessionConfiguration configuration, DownloadCompletion completion);
  // Starts the transfer on a thread of its own; later calls do nothing.
  void resume();
  const URL& originalURL() const { return url_; }

 private:
  URL url_;
  URLSessionConfiguration configuration_;
  DownloadCompletion completion_;
  std::atomic<bool> started_{false};
};

// A download session (`URLSession`) over libcurl: http and https only, also after redirects, never from https
// down to http; no proxy from the environment; TLS certificates and host names verified by the platform's
// rules (tls_rules.h), the system's roots and the environment's extra ones trusted; bodies go straight to a
// temporary file, never into memory.
class URLSession {
 public:
  static std::shared_ptr<URLSession> sessionWithConfiguration(URLSessionConfiguration configuration);
  std::shared_ptr<URLSessionDownloadTask> downloadTaskWithURL(const URL& url,
                                                              DownloadCompletion completion) const;
  const URLSessionConfiguration& configuration() const { return configuration_; }

 private:
  explicit URLSession(URLSessionConfiguration configuration) : configuration_(std::move(configuration)) {}
  URLSessionConfiguration configuration_;
};

}  // namespace platform::notifications
