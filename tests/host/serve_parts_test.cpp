// The render service's parts that need no server: digests, URL signatures, key files, the answer cache and
// the multipart body of transition frames.
#include <gtest/gtest.h>

#include <random>

#include "platform/foundation/json.h"
#include "platform/host_serve/answer_cache.h"
#include "platform/host_serve/answer_caching.h"
#include "platform/host_serve/digest.h"
#include "platform/host_serve/multipart_frames.h"
#include "platform/host_serve/url_signing.h"

namespace {

using namespace platform::host_serve;

std::string hex(const Sha256Digest& digest) { return hexOf(digest); }

TEST(DigestTest, KnownAnswers) {
  // RFC 4231, test case 2; FIPS 180-2's "abc".
  EXPECT_EQ(hex(hmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(equalInConstantTime("abc", "abc"));
  EXPECT_FALSE(equalInConstantTime("abc", "abd"));
  EXPECT_FALSE(equalInConstantTime("abc", "abcd"));
}

TEST(UrlSigningTest, KeyFilesAreReadStrictlyWithoutRepeatingSecrets) {
  const std::string secret(32, 's');
  auto keys = SigningKeys::parse("# comment\n\nnew " + secret + "  # trailing\nold\t" + secret + "x\n");
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_EQ(keys->signing().id, "new");
  ASSERT_TRUE(keys->find("old"));
  EXPECT_EQ(keys->find("old")->secret, secret + "x");
  struct Case {
    std::string text, error;
  };
  for (const auto& c : std::vector<Case>{
           {"", "the file holds no key"},
           {"a " + secret + " extra\n", "line 1 is not \"ID SECRET\""},
           {"a\n", "line 1 is not \"ID SECRET\""},
           {"\nbad/id " + secret, "line 2: the key id may hold"},
           {"a short", "line 1: the secret is shorter than 32 bytes"},
           {"a " + secret + "\na " + secret, "line 2: the key id \"a\" is given twice"},
       }) {
    const auto parsed = SigningKeys::parse(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().rfind(c.error, 0), 0u) << parsed.error();
    EXPECT_EQ(parsed.error().find(secret), std::string::npos);
  }
}

TEST(UrlSigningTest, TheSignedTextIsThePathAndTheSortedEscapedQuery) {
  const QueryParameters query = {{"b", "2 3"}, {"sig", "x"}, {"a", "é&="}, {"b", "1"}};
  EXPECT_EQ(signingText("/v1/p", query), "/v1/p\na=%C3%A9%26%3D&b=1&b=2%203");
  const SigningKey key{"k", std::string(32, 'k')};
  // The order of the parameters does not matter; their values do.
  EXPECT_EQ(urlSignature(key, "/v1/p", query),
            urlSignature(key, "/v1/p", {{"a", "é&="}, {"b", "1"}, {"b", "2 3"}}));
  EXPECT_NE(urlSignature(key, "/v1/p", query), urlSignature(key, "/v1/q", query));

  auto keys = SigningKeys::parse("k " + key.secret);
  ASSERT_TRUE(keys);
  auto url = signUrl("http://127.0.0.1:1/v1/p?b=2%203&a=%C3%A9%26%3D&sig=old&exp=5", key, {{"exp", "1000"}});
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->rfind("http://127.0.0.1:1/v1/p?a=%C3%A9%26%3D&b=2%203&exp=1000&kid=k&sig=", 0), 0u) << *url;
  const QueryParameters signedQuery = {
      {"a", "é&="}, {"b", "2 3"}, {"exp", "1000"}, {"kid", "k"}, {"sig", url->substr(url->find("sig=") + 4)}};
  using std::chrono::seconds;
  const std::chrono::system_clock::time_point before(seconds(999)), at(seconds(1000));
  EXPECT_FALSE(checkSignature(*keys, "/v1/p", signedQuery, before));
  const auto expired = checkSignature(*keys, "/v1/p", signedQuery, at);
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->key, "exp");
  auto twice = signedQuery;
  twice.emplace_back("sig", signedQuery.back().second);
  EXPECT_TRUE(checkSignature(*keys, "/v1/p", twice, before));
  EXPECT_FALSE(signUrl("v1/p", key, {}));
  EXPECT_FALSE(signUrl("/v1/p?a=%zz", key, {}));
}

TEST(AnswerCacheTest, StaysWithinItsBytesAndDropsTheLeastRecentlyUsed) {
  AnswerCache cache(64 * 1024);
  const auto answer = [](std::size_t bytes) {
    auto response = std::make_shared<platform::http_server::Response>();
    response->body.assign(bytes, 'x');
    return response;
  };
  for (int k = 0; k < 40; ++k) cache.store("t" + std::to_string(k), answer(4000));
  const auto counts = cache.counts();
  EXPECT_LE(counts.bytes, 64u * 1024);
  EXPECT_GE(counts.bytes, 56u * 1024);
  EXPECT_TRUE(cache.find("t39"));
  EXPECT_FALSE(cache.find("t0"));
  // A found answer is used again: it outlives the ones stored after it.
  EXPECT_TRUE(cache.find("t30"));
  for (int k = 40; k < 52; ++k) cache.store("t" + std::to_string(k), answer(4000));
  EXPECT_TRUE(cache.find("t30"));
  EXPECT_FALSE(cache.find("t31"));
  cache.store("big", answer(9000));  // over an eighth of the bound: never kept
  EXPECT_FALSE(cache.find("big"));
  EXPECT_EQ(cache.counts().hits, 3u);
  EXPECT_EQ(cache.counts().misses, 3u);
}

TEST(AnswerCachingTest, EntityTagListsAndRemoteResources) {
  const std::string tag = "\"abc\"";
  for (const char* header : {"\"abc\"", "W/\"abc\"", " \"x\" , \"abc\" ", "*"})
    EXPECT_TRUE(matchesEntityTag(header, tag)) << header;
  for (const char* header : {"\"abcd\"", "abc", "\"x\"", ""})
    EXPECT_FALSE(matchesEntityTag(header, tag)) << header;
  EXPECT_TRUE(namesRemoteResource(platform::Json::parse(R"({"a":{"cover":["https://x/y.png"]}})")));
  EXPECT_FALSE(namesRemoteResource(platform::Json::parse(R"({"a":{"title":"a:b"},"n":3})")));
}

// Frames whose bytes hold the boundary the body would take first, and the one it would try next: the body's
// boundary is one no frame holds, and the parts read back are the frames, in order.
TEST(MultipartFramesTest, TheBoundaryOccursInNoFrame) {
  std::mt19937_64 next(3);
  const std::string secondTry = "frame-boundary-" + std::to_string(next());
  const std::vector<platform::Data> frames = {platform::dataFromString("\x89PNG\r\n--frame-boundary\r\n"),
                                              platform::dataFromString("plain"),
                                              platform::dataFromString("IDAT " + secondTry + " IEND")};
  const auto response = multipartFrames(frames);
  const std::string prefix = "multipart/mixed; boundary=";
  ASSERT_EQ(response.contentType.rfind(prefix, 0), 0u) << response.contentType;
  const std::string boundary = response.contentType.substr(prefix.size());
  for (const auto& frame : frames)
    EXPECT_EQ(platform::stringView(frame).find(boundary), std::string_view::npos) << boundary;
  // Each part: the delimiter, its headers, a blank line, the frame and the line end before the next one.
  std::vector<std::string> parts;
  const std::string delimiter = "--" + boundary;
  std::size_t at = response.body.find(delimiter);
  ASSERT_EQ(at, 0u);
  while (true) {
    at += delimiter.size();
    if (response.body.compare(at, 4, "--\r\n") == 0) break;
    const std::size_t start = response.body.find("\r\n\r\n", at) + 4;
    const std::size_t end = response.body.find("\r\n" + delimiter, start);
    ASSERT_NE(end, std::string::npos);
    parts.push_back(response.body.substr(start, end - start));
    at = end + 2;
  }
  ASSERT_EQ(parts.size(), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(parts[k], platform::stringView(frames[k])) << k;
  EXPECT_NE(response.body.find("filename=\"frame-002.png\""), std::string::npos);
}

}  // namespace
