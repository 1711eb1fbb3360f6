#include "platform/foundation/resource_read.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/file_read.h"
#include "platform/foundation/network_address.h"
#include "platform/foundation/web_transfer.h"

namespace platform {
namespace {

using Kind = ResourceReadError::Kind;

constexpr long kMaxRedirects = 5;
constexpr const char* kTooLarge = "resource exceeds the byte limit";

Failure<ResourceReadError> failure(Kind kind, std::string description) {
  return Failure{ResourceReadError{kind, std::move(description), {}}};
}

Result<Data, ResourceReadError> readLocalFile(const URL& url, const ResourceReadLimits& limits) {
  if (!url.host().empty() && url.host() != "localhost")
    return failure(Kind::file, "file URL names another host");
  auto read = readWholeFile(url.path(), limits.maxBytes);
  if (!read) {
    if (read.error().kind == FileReadError::Kind::tooLarge) return failure(Kind::tooLarge, kTooLarge);
    return failure(Kind::file, read.error().description);
  }
  return std::move(read).value();
}

// What stopped a transfer, most specific first: our own checks, then curl's code.
ResourceReadError transferError(CURLcode code, const TransferChecks& checks, const CappedBodySink& sink,
                                const char* detail) {
  if (!checks.insecureRedirect.empty()) return {Kind::insecureRedirect, checks.insecureRedirect, {}};
  if (!checks.tls.fault.empty()) return {Kind::certificate, checks.tls.fault, {}};
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) return {Kind::tooLarge, kTooLarge, {}};
  const std::string line = *detail ? detail : "";
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return {Kind::certificate, line, {}};
    case CURLE_SSL_CONNECT_ERROR:
      return {Kind::tls, line, {}};
    case CURLE_OPERATION_TIMEDOUT:
      return {Kind::timedOut, line, {}};
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {Kind::unsupported, line, {}};
    default:
      return {Kind::transfer, line, {}};
  }
}

bool isAllowedHost(const RemoteAccessPolicy& policy, const std::string& host) {
  return std::find(policy.allowedHosts.begin(), policy.allowedHosts.end(), host) != policy.allowedHosts.end();
}

std::string addressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

std::string notPublic(const std::string& address, const std::string& host) {
  return "the address " + address + " of \"" + host + "\" is not public";
}

// Checks each address as curl is about to connect to it: after DNS, for every address tried and for the
// host of every redirect, so a name that resolves (or later re-resolves) to an inner address is caught.
struct AddressGuard {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const RemoteAccessPolicy* policy = nullptr;
  std::string refusal;
  const ResourceReadLimits* limits = nullptr;
  std::string remembered;  // the caller's reason for refusing the address: it failed to answer before
};

std::string portOf(const sockaddr* address) {
  if (address->sa_family == AF_INET)
    return std::to_string(ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port));
  if (address->sa_family == AF_INET6)
    return std::to_string(ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port));
  return "";
}

curl_socket_t openCheckedSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* guard = static_cast<AddressGuard*>(user);
  const auto* target = reinterpret_cast<const sockaddr*>(&address->addr);
  const std::string text = addressText(target);
  char* current = nullptr;
  guard->curl->easyGetinfo(guard->handle, CURLINFO_EFFECTIVE_URL, &current);
  const auto url = current ? URL::fromString(current) : std::nullopt;
  const std::string host = url ? url->host() : "";
  if (guard->policy->publicAddressesOnly && !isPublicAddress(target) &&
      !isAllowedHost(*guard->policy, text) && !isAllowedHost(*guard->policy, host)) {
    guard->refusal = notPublic(text, host);
    return CURL_SOCKET_BAD;
  }
  if (guard->limits->addressRefusal) {
    const bool six = target->sa_family == AF_INET6;
    guard->remembered = guard->limits->addressRefusal((six ? "[" + text + "]" : text) + ":" + portOf(target));
    if (!guard->remembered.empty()) return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Through a proxy, curl leaves the target's name to the proxy, which would resolve it where our check cannot
// see: resolve it here, check the address, and have the proxy tunnel to that address (CONNECT_TO, as
// "host::address:", the URL's own port).
Result<std::string, ResourceReadError> pinnedTarget(const URL& url, const RemoteAccessPolicy& policy) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(url.host().c_str(), nullptr, &hints, &found) != 0 || !found)
    return failure(Kind::transfer, "cannot resolve \"" + url.host() + "\"");
  // IPv4 first: one address is pinned, and the one most often reachable is the better guess.
  std::vector<const addrinfo*> entries;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) entries.push_back(entry);
  std::stable_partition(entries.begin(), entries.end(),
                        [](const addrinfo* entry) { return entry->ai_family == AF_INET; });
  std::string refusal, pinned;
  for (const addrinfo* entry : entries) {
    const std::string text = addressText(entry->ai_addr);
    if (isPublicAddress(entry->ai_addr) || isAllowedHost(policy, text) || isAllowedHost(policy, url.host())) {
      pinned = url.host() + "::" + (entry->ai_family == AF_INET6 ? "[" + text + "]" : text) + ":";
      break;
    }
    if (refusal.empty()) refusal = notPublic(text, url.host());
  }
  freeaddrinfo(found);
  if (pinned.empty()) return failure(Kind::addressPolicy, refusal);
  return pinned;
}

// One transfer and the body it read, and the steps that follow the access policy.
struct RemoteRead {
  Data data;
  std::unique_ptr<WebTransfer> transfer;

  const CurlLibrary& api() const { return *transfer->curl; }
  CURL* handle() const { return transfer->handle.get(); }

  Result<long, ResourceReadError> perform(long timeoutMs, const std::string& refusal = {}) {
    CURL* h = handle();
    api().easySetopt(h, CURLOPT_TIMEOUT_MS, std::max(1L, timeoutMs));
    const CURLcode code = api().easyPerform(h);
    if (!refusal.empty()) return failure(Kind::addressPolicy, refusal);
    if (code != CURLE_OK) {
      ResourceReadError error = transferError(code, transfer->checks, transfer->sink, transfer->detail);
      if (error.description.empty()) error.description = api().easyStrerror(code);
      char* ip = nullptr;
      long port = 0;
      api().easyGetinfo(h, CURLINFO_PRIMARY_IP, &ip);
      api().easyGetinfo(h, CURLINFO_PRIMARY_PORT, &port);
      if (ip && *ip && port > 0) {
        const std::string text = ip;
        error.address =
            (text.find(':') != std::string::npos ? "[" + text + "]" : text) + ":" + std::to_string(port);
      }
      return Failure{std::move(error)};
    }
    long status = 0;
    api().easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
};

Result<Data, ResourceReadError> finished(Result<long, ResourceReadError> status, Data& data) {
  if (!status) return Failure{status.error()};
  if (*status >= 400) return failure(Kind::httpStatus, "the server answered " + std::to_string(*status));
  return std::move(data);
}

// Through the operator's proxy: every hop pinned to an address checked here, redirects followed here.
Result<Data, ResourceReadError> readThroughProxy(RemoteRead& read, const URL& url,
                                                 const RemoteAccessPolicy& policy, long timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  CURL* h = read.handle();
  read.api().easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  read.api().easySetopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
  std::string current = url.absoluteString();
  for (long hop = 0;; ++hop) {
    const std::optional<URL> target = URL::fromString(current);
    if (!target || (target->scheme() != "http" && target->scheme() != "https"))
      return failure(Kind::unsupported, "a redirect to \"" + current + "\" is not http or https");
    auto pinned = pinnedTarget(*target, policy);
    if (!pinned) return Failure{pinned.error()};
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> connectTo(
        read.api().slistAppend(nullptr, pinned->c_str()), read.api().slistFreeAll);
    read.api().easySetopt(h, CURLOPT_URL, current.c_str());
    read.api().easySetopt(h, CURLOPT_CONNECT_TO, connectTo.get());
    read.data.clear();
    read.transfer->sink.received = 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto status = read.perform(static_cast<long>(left.count()));
    if (!status || *status < 300 || *status >= 400) return finished(std::move(status), read.data);
    char* next = nullptr;
    read.api().easyGetinfo(h, CURLINFO_REDIRECT_URL, &next);
    if (!next) return finished(std::move(status), read.data);
    if (hop == kMaxRedirects)
      return failure(Kind::transfer, "more than " + std::to_string(kMaxRedirects) + " redirects");
    current = next;
  }
}

Result<Data, ResourceReadError> readRemote(const URL& url, const ResourceReadLimits& limits) {
  const RemoteAccessPolicy& policy = remoteAccessPolicy();
  RemoteRead read;
  TransferChecks checks;
  checks.extraTrustedRoots = policy.extraTrustedRoots;
  checks.proxy = policy.proxy;
  auto transfer = openWebTransfer(url, kMaxRedirects, std::move(checks),
                                  {limits.maxBytes, [&data = read.data](std::span<const std::byte> block) {
                                     data.insert(data.end(), block.begin(), block.end());
                                     return true;
                                   }});
  if (!transfer) return failure(Kind::transfer, transfer.error());
  read.transfer = std::move(*transfer);
  const CurlLibrary& api = read.api();
  CURL* h = read.handle();
  const long timeoutMs = std::max(1L, std::lround(limits.timeoutSeconds * 1000.0));
  if (!policy.proxy.empty() && policy.publicAddressesOnly)
    return readThroughProxy(read, url, policy, timeoutMs);
  AddressGuard guard{&api, h, &policy, {}, &limits, {}};
  if (policy.publicAddressesOnly || limits.addressRefusal) {
    api.easySetopt(h, CURLOPT_OPENSOCKETFUNCTION, openCheckedSocket);
    api.easySetopt(h, CURLOPT_OPENSOCKETDATA, &guard);
  }
  auto status = read.perform(timeoutMs);
  if (!guard.remembered.empty()) return failure(Kind::timedOut, guard.remembered);
  if (!guard.refusal.empty()) return failure(Kind::addressPolicy, guard.refusal);
  return finished(std::move(status), read.data);
}

}  // namespace

std::string ResourceReadError::reason() const {
  static constexpr const char* kNames[] = {
      "address policy", "certificate", "tls",         "insecure redirect", "size cap",
      "timeout",        "http status", "unsupported", "transfer",          "file"};
  return std::string(kNames[static_cast<int>(kind)]) + ": " + description;
}

Result<Data, ResourceReadError> readWholeResource(const URL& url, const ResourceReadLimits& limits) {
  if (url.isFileURL()) {
    if (!remoteAccessPolicy().allowFileURLs) return failure(Kind::unsupported, "file URLs are not read here");
    return readLocalFile(url, limits);
  }
  if (url.scheme() == "http" || url.scheme() == "https") return readRemote(url, limits);
  return failure(Kind::unsupported, "unsupported URL scheme \"" + url.scheme() + "\"");
}

}  // namespace platform
