#include "platform/ui/remote_image.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/foundation/debug_log.h"
#include "platform/foundation/resource_read.h"
#include "platform/foundation/unicode.h"

namespace platform::ui {
namespace {

using Clock = std::chrono::steady_clock;

// What a failure kept in the cache costs beside its key and reason: a list node, an index node, an empty
// pointer.
constexpr std::size_t kFailureOverheadBytes = 128;

// A cover as read: its image, or why there is none and whether that holds for its whole host.
struct LoadedCover {
  std::shared_ptr<const codecs::DecodedImage> image;
  std::string refusal;
  bool hostWide = false;
};

class RemoteImageCache {
 public:
  // The cover kept for `key`, image or failure; none when nothing (alive) is kept.
  std::optional<LoadedCover> find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    const auto lifetime = found->second->cover.image
                              ? std::chrono::duration_cast<Clock::duration>(kRemoteImageLifetime)
                              : std::chrono::duration_cast<Clock::duration>(kFailedRemoteImageLifetime);
    if (Clock::now() - found->second->stored > lifetime) {
      remove(found->second);
      return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->cover;
  }

  // Keeps the cover, image or failure. A failure is counted as its key, its reason and a list entry's
  // overhead, so failures share the byte bound with images.
  void store(const std::string& key, LoadedCover cover) {
    const std::size_t size = cover.image ? cover.image->pixels.size() * sizeof(std::uint32_t)
                                         : key.size() + cover.refusal.size() + kFailureOverheadBytes;
    std::lock_guard lock(mutex_);
    if (size > capacity_) return;
    if (auto found = index_.find(key); found != index_.end()) remove(found->second);
    entries_.push_front({key, std::move(cover), size, Clock::now()});
    index_[key] = entries_.begin();
    bytes_ += size;
    while (bytes_ > capacity_) remove(std::prev(entries_.end()));
  }

  void setCapacity(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    capacity_ = bytes;
    while (bytes_ > capacity_) remove(std::prev(entries_.end()));
  }

  bool enabled() {
    std::lock_guard lock(mutex_);
    return capacity_ > 0;
  }

 private:
  struct Entry {
    std::string key;
    LoadedCover cover;
    std::size_t size = 0;
    Clock::time_point stored;
  };
  void remove(std::list<Entry>::iterator entry) {
    bytes_ -= entry->size;
    index_.erase(entry->key);
    entries_.erase(entry);
  }

  std::mutex mutex_;
  std::size_t capacity_ = 0;
  std::size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

thread_local std::string lastRefusal;

}  // namespace

struct RemoteImageRequestScope::State {
  Clock::time_point deadline;
  std::unordered_map<std::string, LoadedCover> read;
};

namespace {

thread_local RemoteImageRequestScope::State* currentScope = nullptr;

Failure<std::string> refused(const URL& url, const std::string& reason) {
  debugLog("cover " + url.absoluteString() + " not drawn: " + reason);
  // Kept for a JSON log line, which takes well-formed UTF-8 only; a server's text may be anything.
  lastRefusal = escapingControlCharacters(reason);
  return Failure{lastRefusal};
}

RemoteImageCache& cache() {
  static RemoteImageCache* value = new RemoteImageCache();  // lives as long as the process
  return *value;
}

// What a timeout is also kept under: the server address it was connected to, whatever name led there.
std::string addressKey(const std::string& address) { return "address " + address; }

LoadedCover readAndDecode(const URL& url, const RemoteImageLimits& limits, std::string& deadAddress) {
  // The reader enforces the byte cap while reading (not only from a declared length), so an endless or
  // oversized body stops at the cap.
  ResourceReadLimits readLimits;
  readLimits.timeoutSeconds = limits.timeoutSeconds;
  readLimits.maxBytes = limits.maxBytes;
  if (cache().enabled()) {
    readLimits.addressRefusal = [](const std::string& address) -> std::string {
      if (!cache().find(addressKey(address))) return {};
      return "the address " + address + " did not answer in time a moment ago";
    };
  }
  const auto read = readWholeResource(url, readLimits);
  // A host that does not answer in time will not answer another path or query either; a 404, a refused
  // address or a bad file says nothing of the host's other addresses.
  const bool timedOut = !read && read.error().kind == ResourceReadError::Kind::timedOut;
  if (timedOut) deadAddress = read.error().address;
  if (!read) return {nullptr, read.error().reason(), timedOut};
  const codecs::DecodeLimits decodeLimits{.maxBytes = static_cast<std::size_t>(limits.maxBytes),
                                          .maxPixels = limits.maxPixels,
                                          .maxCpuSeconds = limits.decodeCpuSeconds};
  auto decoded = codecs::decodeImage(std::span<const std::byte>(*read), decodeLimits);
  if (!decoded) {
    return {nullptr,
            "decoder: no PNG, JPEG, WebP or GIF image of at most " + std::to_string(limits.maxPixels) +
                " pixels and " + std::to_string(decodeLimits.maxSide) + " a side, decoded within " +
                std::to_string(static_cast<int>(limits.decodeCpuSeconds * 1000)) + " ms",
            false};
  }
  return {std::make_shared<const codecs::DecodedImage>(std::move(*decoded)), {}, false};
}

// The URL up to its path: scheme, host and port as the normalised text spells them.
std::string hostOf(const URL& url) {
  const std::string& text = url.absoluteString();
  const std::size_t authority = text.find("//");
  if (authority == std::string::npos) return text;
  return text.substr(0, text.find_first_of("/?#", authority + 2));
}

// The URL as sent: without its fragment, which only the client reads.
std::optional<URL> withoutFragment(const URL& url) {
  const std::string& text = url.absoluteString();
  const std::size_t fragment = text.find('#');
  if (fragment == std::string::npos) return url;
  return URL::fromString(std::string_view(text).substr(0, fragment));
}

}  // namespace

Result<std::shared_ptr<const codecs::DecodedImage>, std::string> loadRemoteImage(
    const URL& named, const RemoteImageLimits& limits) {
  const std::optional<URL> sent = withoutFragment(named);
  if (!sent) return refused(named, "unsupported: no URL without its fragment");
  const URL& url = *sent;
  const bool cached = cache().enabled();
  const std::string bounds = '\n' + std::to_string(limits.maxBytes) + '\n' + std::to_string(limits.maxPixels);
  const std::string key = url.absoluteString() + bounds;
  // The host's entry holds failures only, and is found before the address's own.
  const std::string hostKey = "host " + hostOf(url);
  // A failure remembered still says why, so each request it spoils logs its reason.
  std::optional<LoadedCover> cover;
  RemoteImageRequestScope::State* scope = currentScope;
  if (scope) {
    if (auto found = scope->read.find(key); found != scope->read.end()) cover = found->second;
  }
  if (!cover && cached) cover = cache().find(hostKey);
  if (!cover && cached) cover = cache().find(key);
  if (!cover) {
    RemoteImageLimits bounded = limits;
    if (scope) {
      const double left = std::chrono::duration<double>(scope->deadline - Clock::now()).count();
      bounded.timeoutSeconds = std::min(limits.timeoutSeconds, left);
    }
    const bool shortened = bounded.timeoutSeconds < limits.timeoutSeconds;
    std::string deadAddress;
    if (bounded.timeoutSeconds <= 0) {
      cover = LoadedCover{nullptr, "deadline: the request has no time left to read it"};
    } else {
      cover = readAndDecode(url, bounded, deadAddress);
    }
    // A read cut short by this request's own deadline says nothing of the host, so it is not remembered.
    if (cached && (cover->image || !shortened)) {
      cache().store(cover->hostWide ? hostKey : key, *cover);
      if (!deadAddress.empty()) cache().store(addressKey(deadAddress), *cover);
    }
  }
  if (scope) scope->read.emplace(key, *cover);
  if (!cover->image) return refused(url, cover->refusal);
  return cover->image;
}

RemoteImageRequestScope::RemoteImageRequestScope(std::chrono::steady_clock::time_point deadline)
    : state_(std::make_unique<State>(State{deadline, {}})), outer_(currentScope) {
  currentScope = state_.get();
}

RemoteImageRequestScope::~RemoteImageRequestScope() { currentScope = outer_; }

void setRemoteImageCacheBytes(std::size_t bytes) { cache().setCapacity(bytes); }

std::string takeRemoteImageRefusal() { return std::exchange(lastRefusal, {}); }

}  // namespace platform::ui
