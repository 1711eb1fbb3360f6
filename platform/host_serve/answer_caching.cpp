#include "platform/host_serve/answer_caching.h"

#include <algorithm>
#include <optional>

#include "platform/foundation/json.h"
#include "platform/foundation/url.h"
#include "platform/host_serve/digest.h"

namespace platform::host_serve {
namespace {

std::string quoted(const Sha256Digest& digest) { return "\"" + hexOf(digest) + "\""; }

std::string inputTag(const AnswerInputs& inputs) {
  Sha256 hash;
  hash.addField(inputs.fingerprint);
  hash.addField(inputs.route);
  auto query = inputs.request.query;
  std::sort(query.begin(), query.end());
  for (const auto& [name, value] : query) {
    hash.addField(name);
    hash.addField(value);
  }
  // The parsed body written out again: the same data in another spelling draws the same picture.
  hash.addField(inputs.body.dump());
  return quoted(hash.finish());
}

// The answer to a request whose If-None-Match matched (RFC 9110 13.1.2): a GET or HEAD is told its copy is
// current (304); any other method, whether it named the tag or `*`, that its condition failed (412).
http_server::Response preconditionAnswer(const AnswerInputs& inputs, const std::string& tag,
                                         const std::string& cacheControl) {
  const std::string& method = inputs.clientMethod.empty() ? inputs.request.method : inputs.clientMethod;
  if (method != "GET" && method != "HEAD")
    return http_server::Response::error(412, "If-None-Match matches the current answer", "headers");
  http_server::Response response;
  response.status = 304;
  response.contentType.clear();
  response.headers = {{"ETag", tag}, {"Cache-Control", cacheControl}};
  return response;
}

bool coverWasRefused(const http_server::Response& drawn) {
  return std::any_of(drawn.logFields.begin(), drawn.logFields.end(),
                     [](const auto& field) { return field.first == "cover_refused"; });
}

}  // namespace

bool namesRemoteResource(const Json& body) {
  if (body.is_string()) {
    // Read as the cover loader reads it: `http:/host/path` (one slash) is a URL of a host too.
    const std::optional<URL> url = URL::fromString(body.get_ref<const std::string&>());
    return url && (url->scheme() == "http" || url->scheme() == "https");
  }
  if (body.is_structured()) {
    return std::any_of(body.begin(), body.end(),
                       [](const Json& member) { return namesRemoteResource(member); });
  }
  return false;
}

bool matchesEntityTag(const std::string& ifNoneMatch, const std::string& tag) {
  std::size_t start = 0;
  while (start <= ifNoneMatch.size()) {
    const std::size_t end = std::min(ifNoneMatch.find(',', start), ifNoneMatch.size());
    std::string_view item(ifNoneMatch.data() + start, end - start);
    start = end + 1;
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item == "*") return true;
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == tag) return true;
  }
  return false;
}

http_server::Response answerCaching(const AnswerInputs& inputs, AnswerCache* cache,
                                    const std::function<http_server::Response()>& draw,
                                    const std::function<int()>& freshSeconds) {
  // A condition is evaluated only on a request known to be answered 200: one drawn now, or one whose inputs
  // (the tag) were drawn before and kept. A request that would be refused is refused, whatever it asks.
  const std::string& ifNoneMatch = inputs.request.ifNoneMatch;
  const auto matches = [&](const std::string& tag) {
    return !ifNoneMatch.empty() && matchesEntityTag(ifNoneMatch, tag);
  };
  if (inputs.timeFixed && !namesRemoteResource(inputs.body)) {
    const std::string tag = inputTag(inputs);
    const std::string cacheControl = "public, max-age=" + std::to_string(kImmutableMaxAge) + ", immutable";
    if (cache) {
      if (auto kept = cache->find(tag))
        return matches(tag) ? preconditionAnswer(inputs, tag, cacheControl) : *kept;
    }
    http_server::Response drawn = draw();
    if (drawn.status != 200) return drawn;
    drawn.headers.emplace_back("ETag", tag);
    drawn.headers.emplace_back("Cache-Control", cacheControl);
    if (cache) cache->store(tag, std::make_shared<const http_server::Response>(drawn));
    return matches(tag) ? preconditionAnswer(inputs, tag, cacheControl) : drawn;
  }
  http_server::Response drawn = draw();
  if (drawn.status != 200) return drawn;
  Sha256 hash;
  hash.addField(drawn.contentType);
  hash.addField(drawn.body);
  const std::string tag = quoted(hash.finish());
  // A cover refused for the moment (a timeout, a host down) may be drawn on the next request: the logo in
  // its place is never stored.
  const std::string cacheControl =
      coverWasRefused(drawn)
          ? "no-store"
          : "public, max-age=" + std::to_string(std::clamp(freshSeconds(), 0, kShortMaxAge));
  if (matches(tag)) return preconditionAnswer(inputs, tag, cacheControl);
  drawn.headers.emplace_back("ETag", tag);
  drawn.headers.emplace_back("Cache-Control", cacheControl);
  return drawn;
}

}  // namespace platform::host_serve
