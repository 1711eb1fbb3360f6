#include "platform/foundation/resource_read.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/foundation/curl_global.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/network_address.h"

namespace platform {
namespace {

using Kind = ResourceReadError::Kind;

constexpr long kMaxRedirects = 5;
constexpr const char* kTooLarge = "resource exceeds the byte limit";

Failure<ResourceReadError> failure(Kind kind, std::string description) {
  return Failure{ResourceReadError{kind, std::move(description)}};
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
  if (!checks.insecureRedirect.empty()) return {Kind::insecureRedirect, checks.insecureRedirect};
  if (!checks.tls.fault.empty()) return {Kind::certificate, checks.tls.fault};
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) return {Kind::tooLarge, kTooLarge};
  const std::string line = *detail ? detail : "";
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return {Kind::certificate, line};
    case CURLE_SSL_CONNECT_ERROR:
      return {Kind::tls, line};
    case CURLE_OPERATION_TIMEDOUT:
      return {Kind::timedOut, line};
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {Kind::unsupported, line};
    default:
      return {Kind::transfer, line};
  }
}

bool isAllowedHost(const RemoteAccessPolicy& policy, const std::string& host) {
  return std::find(policy.allowedHosts.begin(), policy.allowedHosts.end(), host) != policy.allowedHosts.end();
}

// Checks each address as curl is about to connect to it: after DNS, for every address tried and for the
// host of every redirect, so a name that resolves (or later re-resolves) to an inner address is caught.
struct AddressGuard {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const RemoteAccessPolicy* policy = nullptr;
  std::string refusal;
};

curl_socket_t openCheckedSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* guard = static_cast<AddressGuard*>(user);
  const auto* target = reinterpret_cast<const sockaddr*>(&address->addr);
  char text[INET6_ADDRSTRLEN] = {};
  if (address->family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(target)->sin_addr, text, sizeof text);
  else if (address->family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(target)->sin6_addr, text, sizeof text);
  char* current = nullptr;
  guard->curl->easyGetinfo(guard->handle, CURLINFO_EFFECTIVE_URL, &current);
  const auto url = current ? URL::fromString(current) : std::nullopt;
  const std::string host = url ? url->host() : "";
  if (!isPublicAddress(target) && !isAllowedHost(*guard->policy, text) &&
      !isAllowedHost(*guard->policy, host)) {
    guard->refusal = "the address " + std::string(text) + " of \"" + host + "\" is not public";
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

Result<Data, ResourceReadError> readRemote(const URL& url, const ResourceReadLimits& limits) {
  auto library = loadCurl();
  if (!library) return failure(Kind::transfer, library.error());
  const CurlLibrary& api = **library;
  CurlEasy curl(api.easyInit(), {&api});
  if (!curl) return failure(Kind::transfer, "cannot start a transfer");
  Data data;
  CappedBodySink sink{limits.maxBytes, [&data](std::span<const std::byte> block) {
                        data.insert(data.end(), block.begin(), block.end());
                        return true;
                      }};
  const long timeoutMs = std::max(1L, std::lround(limits.timeoutSeconds * 1000.0));
  CURL* h = curl.get();
  const RemoteAccessPolicy& policy = remoteAccessPolicy();
  char detail[CURL_ERROR_SIZE] = {};
  TransferChecks checks;
  checks.extraTrustedRoots = policy.extraTrustedRoots;
  api.easySetopt(h, CURLOPT_URL, url.absoluteString().c_str());
  api.easySetopt(h, CURLOPT_ERRORBUFFER, detail);
  restrictToWebTransfers(api, h, kMaxRedirects, checks);
  api.easySetopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  sendBodyTo(api, h, sink);
  AddressGuard guard{&api, h, &policy, {}};
  if (policy.publicAddressesOnly) {
    api.easySetopt(h, CURLOPT_OPENSOCKETFUNCTION, openCheckedSocket);
    api.easySetopt(h, CURLOPT_OPENSOCKETDATA, &guard);
  }
  const CURLcode code = api.easyPerform(h);
  if (!guard.refusal.empty()) return failure(Kind::addressPolicy, guard.refusal);
  if (code != CURLE_OK) {
    ResourceReadError error = transferError(code, checks, sink, detail);
    if (error.description.empty()) error.description = api.easyStrerror(code);
    return Failure{std::move(error)};
  }
  long status = 0;
  api.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return failure(Kind::httpStatus, "the server answered " + std::to_string(status));
  return data;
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
