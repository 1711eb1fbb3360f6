#include "platform/foundation/resource_read.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>

#include "platform/foundation/curl_global.h"

namespace platform {
namespace {

constexpr long kMaxRedirects = 5;

ResourceReadResult failure(std::string message) { return {std::nullopt, std::move(message)}; }

ResourceReadResult readLocalFile(const URL& url, const ResourceReadLimits& limits) {
  if (!url.host().empty() && url.host() != "localhost") return failure("file URL names another host");
  // O_NONBLOCK so that a FIFO or device cannot hold the caller past its time limit; only regular files are
  // read.
  const int fd = ::open(url.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure("cannot open " + url.path());
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return failure("not a regular file: " + url.path());
  if (static_cast<std::uint64_t>(info.st_size) > limits.maxBytes)
    return failure("resource exceeds the byte limit");
  Data data(static_cast<size_t>(info.st_size));
  size_t filled = 0;
  while (filled < data.size()) {
    const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
    if (n < 0) return failure("read error on " + url.path());
    if (n == 0) break;  // the file shrank while being read
    filled += static_cast<size_t>(n);
  }
  data.resize(filled);
  return {std::move(data), {}};
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Sink {
  Data data;
  std::uint64_t maxBytes = 0;
  bool overflowed = false;
};

size_t appendToSink(char* bytes, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // MAXFILESIZE only looks at Content-Length; a chunked body is capped here, before it is stored.
  if (sink->data.size() + n > sink->maxBytes) {
    sink->overflowed = true;
    return 0;
  }
  const auto* first = reinterpret_cast<const std::byte*>(bytes);
  sink->data.insert(sink->data.end(), first, first + n);
  return n;
}

ResourceReadResult readRemote(const URL& url, const ResourceReadLimits& limits) {
  ensureCurlInitialized();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return failure("cannot start a transfer");
  Sink sink;
  sink.maxBytes = limits.maxBytes;
  const long timeoutMs = std::max(1L, std::lround(limits.timeoutSeconds * 1000.0));
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.absoluteString().c_str());
  restrictToWebTransfers(h, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendToSink);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(h);
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) return failure("resource exceeds the byte limit");
  if (code != CURLE_OK) return failure(curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return failure("http status " + std::to_string(status));
  return {std::move(sink.data), {}};
}

}  // namespace

ResourceReadResult readWholeResource(const URL& url, const ResourceReadLimits& limits) {
  if (url.isFileURL()) return readLocalFile(url, limits);
  if (url.scheme() == "http" || url.scheme() == "https") return readRemote(url, limits);
  return failure("unsupported URL scheme \"" + url.scheme() + "\"");
}

}  // namespace platform
