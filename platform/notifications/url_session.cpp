#include "platform/notifications/url_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <span>
#include <thread>

#include "platform/foundation/web_transfer.h"

namespace platform::notifications {
namespace {

constexpr long kDownloadBlockBytes = 100L * 1024;

std::mutex environmentMutex;
DownloadEnvironment& sharedEnvironment() {
  static DownloadEnvironment environment;
  return environment;
}

// Writes one block of the body to the temporary file whole; false when the file takes no more.
bool writeAll(int fd, std::span<const std::byte> block) {
  std::size_t done = 0;
  while (done < block.size()) {
    const ssize_t w = ::write(fd, block.data() + done, block.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

DownloadError errorFor(const CurlLibrary& curl, CURLcode code, const CappedBodySink& sink,
                       const TransferChecks& checks, const char* detail) {
  using E = DownloadError;
  if (!checks.insecureRedirect.empty()) {
    return {
        E::appTransportSecurityRequiresSecureConnection,
        "The resource could not be loaded because the App Transport Security policy requires the use of a "
        "secure connection. (" +
            checks.insecureRedirect + ")"};
  }
  if (!checks.tls.fault.empty()) {
    return {E::serverCertificateUntrusted,
            "The certificate for this server is invalid. (" + checks.tls.fault + ")"};
  }
  const std::string why = std::string(" (") + (detail && *detail ? detail : curl.easyStrerror(code)) + ")";
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
    return {E::dataLengthExceedsMaximum, "The resource exceeds the maximum size." + why};
  }
  if (sink.consumeFailed) return {E::cannotWriteToFile, "The downloaded file could not be written." + why};
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {E::timedOut, "The request timed out." + why};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return {E::unsupportedURL, "unsupported URL" + why};
    case CURLE_COULDNT_RESOLVE_HOST:
      return {E::cannotFindHost, "A server with the specified hostname could not be found." + why};
    case CURLE_COULDNT_CONNECT:
      return {E::cannotConnectToHost, "Could not connect to the server." + why};
    case CURLE_TOO_MANY_REDIRECTS:
      return {E::httpTooManyRedirects, "too many HTTP redirects" + why};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return {E::serverCertificateUntrusted, "The certificate for this server is invalid." + why};
    case CURLE_SSL_CONNECT_ERROR:
      return {E::secureConnectionFailed,
              "An SSL error has occurred and a secure connection to the server cannot be made." + why};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2_STREAM:
      return {E::networkConnectionLost, "The network connection was lost." + why};
    default:
      return {E::unknown, "An unknown error occurred." + why};
  }
}

void runTransfer(const URL& url, const URLSessionConfiguration& configuration,
                 const DownloadCompletion& completion) {
  std::error_code folderError;
  const std::string folder = configuration.environment.temporaryDirectory.empty()
                                 ? std::filesystem::temp_directory_path(folderError).string()
                                 : configuration.environment.temporaryDirectory;
  std::string tempPath = folder + "/CFNetworkDownload_XXXXXX.tmp";
  const int fd = folderError ? -1 : ::mkostemps(tempPath.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    completion(std::nullopt, std::nullopt,
               DownloadError{DownloadError::cannotCreateFile, "The temporary file could not be created."});
    return;
  }

  // The extra roots are the bytes checked at start, never re-read from a file that may have changed since.
  TransferChecks checks;
  checks.extraTrustedRoots = configuration.environment.extraTrustedRoots;
  auto transfer = openWebTransfer(url, configuration.maximumRedirects, std::move(checks),
                                  {configuration.maximumDownloadBytes,
                                   [fd](std::span<const std::byte> block) { return writeAll(fd, block); }});
  if (!transfer) {
    ::close(fd);
    ::unlink(tempPath.c_str());
    completion(std::nullopt, std::nullopt, DownloadError{DownloadError::unknown, transfer.error()});
    return;
  }
  const CurlLibrary& api = *(*transfer)->curl;
  CURL* h = (*transfer)->handle.get();
  const long timeoutMs = std::max(1L, std::lround(configuration.timeoutIntervalForRequest * 1000.0));
  api.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // The platform's request timeout is an idle timeout: fail after that long below one byte per second.
  api.easySetopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easySetopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeoutMs / 1000));
  api.easySetopt(h, CURLOPT_ACCEPT_ENCODING, "");
  // Media runs to tens of megabytes: blocks of 100 KB (curl's own tool reads so much at once) take a sixth
  // of the reads, polls and file writes that curl's default 16 KB would.
  api.easySetopt(h, CURLOPT_BUFFERSIZE, kDownloadBlockBytes);
  const CURLcode code = api.easyPerform(h);
  const bool closed = ::close(fd) == 0;

  if (code != CURLE_OK || !closed) {
    ::unlink(tempPath.c_str());
    completion(std::nullopt, std::nullopt,
               errorFor(api, code == CURLE_OK ? CURLE_WRITE_ERROR : code, (*transfer)->sink,
                        (*transfer)->checks, (*transfer)->detail));
    return;
  }
  URLResponse response{url, 0, {}};
  api.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &response.statusCode);
  char* effective = nullptr;
  if (api.easyGetinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    if (auto parsed = URL::fromString(effective)) response.url = *parsed;
  }
  char* contentType = nullptr;
  if (api.easyGetinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
    response.mimeType = contentType;
  }
  transfer->reset();
  completion(URL::fileURLWithPath(tempPath), response, std::nullopt);
  // As on the platform, the temporary file lives only as long as the completion runs.
  ::unlink(tempPath.c_str());
}

}  // namespace

void setDownloadEnvironment(DownloadEnvironment environment) {
  std::lock_guard lock(environmentMutex);
  sharedEnvironment() = std::move(environment);
}

URLSessionConfiguration URLSessionConfiguration::defaultSessionConfiguration() {
  URLSessionConfiguration configuration;
  std::lock_guard lock(environmentMutex);
  configuration.environment = sharedEnvironment();
  return configuration;
}

URLSessionDownloadTask::URLSessionDownloadTask(URL url, URLSessionConfiguration configuration,
                                               DownloadCompletion completion)
    : url_(std::move(url)), configuration_(std::move(configuration)), completion_(std::move(completion)) {}

void URLSessionDownloadTask::resume() {
  if (started_.exchange(true)) return;
  // curl's global set-up is not thread-safe: load and set it up here, on the caller's thread, before the
  // transfer thread runs (a failure to load is reported by the transfer).
  (void)loadCurl();
  // The thread owns copies of everything it needs, so the task object may be released at once; nothing joins
  // it because the extension runtime abandons unfinished transfers when it ends the process.
  std::thread([url = url_, configuration = configuration_, completion = std::move(completion_)] {
    runTransfer(url, configuration, completion);
  }).detach();
}

std::shared_ptr<URLSession> URLSession::sessionWithConfiguration(URLSessionConfiguration configuration) {
  return std::shared_ptr<URLSession>(new URLSession(std::move(configuration)));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithURL(const URL& url,
                                                                        DownloadCompletion completion) const {
  return std::make_shared<URLSessionDownloadTask>(url, configuration_, std::move(completion));
}

}  // namespace platform::notifications
