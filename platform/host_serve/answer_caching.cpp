#include "platform/host_serve/answer_caching.h"

#include <algorithm>

#include "platform/foundation/json.h"
#include "platform/host_serve/digest.h"

namespace platform::host {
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

http::Response notModified(const std::string& tag, const std::string& cacheControl) {
  http::Response response;
  response.status = 304;
  response.contentType.clear();
  response.headers = {{"ETag", tag}, {"Cache-Control", cacheControl}};
  return response;
}

}  // namespace

bool namesRemoteResource(const Json& body) {
  if (body.is_string()) return body.get_ref<const std::string&>().find("://") != std::string::npos;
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

http::Response answerCaching(const AnswerInputs& inputs, AnswerCache* cache,
                             const std::function<http::Response()>& draw,
                             const std::function<int()>& freshSeconds) {
  const std::string& ifNoneMatch = inputs.request.ifNoneMatch;
  if (inputs.timeFixed && !namesRemoteResource(inputs.body)) {
    const std::string tag = inputTag(inputs);
    const std::string cacheControl = "public, max-age=" + std::to_string(kImmutableMaxAge) + ", immutable";
    if (!ifNoneMatch.empty() && matchesEntityTag(ifNoneMatch, tag)) return notModified(tag, cacheControl);
    if (cache) {
      if (auto kept = cache->find(tag)) return *kept;
    }
    http::Response drawn = draw();
    if (drawn.status != 200) return drawn;
    drawn.headers.emplace_back("ETag", tag);
    drawn.headers.emplace_back("Cache-Control", cacheControl);
    if (cache) cache->store(tag, std::make_shared<const http::Response>(drawn));
    return drawn;
  }
  http::Response drawn = draw();
  if (drawn.status != 200) return drawn;
  Sha256 hash;
  hash.addField(drawn.contentType);
  hash.addField(drawn.body);
  const std::string tag = quoted(hash.finish());
  const std::string cacheControl =
      "public, max-age=" + std::to_string(std::clamp(freshSeconds(), 0, kShortMaxAge));
  if (!ifNoneMatch.empty() && matchesEntityTag(ifNoneMatch, tag)) return notModified(tag, cacheControl);
  drawn.headers.emplace_back("ETag", tag);
  drawn.headers.emplace_back("Cache-Control", cacheControl);
  return drawn;
}

}  // namespace platform::host
