/*
 * Checks URL parsing against a table of accepted and refused texts, then the way from a file path
 * to a URL and back. Accepted texts are compared by scheme, host and path, which shows the
 * normalized form the accessors return.
 */
#include "platform/foundation/url.h"

#include <gtest/gtest.h>

namespace {

using platform::URL;

TEST(URL, WellFormedAbsoluteUrlsParseAndOthersDoNot) {
  struct Case {
    const char* text;
    const char* scheme;  // null: does not parse
    const char* host;
    const char* path;
  };
  // Scheme and host come back in lower case, the path percent-decoded and without dot segments:
  // /a/./b/../c.png gives /a/c.png. A port is left out of the host, while an IPv6 host keeps its
  // brackets.
  const Case cases[] = {
      {"https://cdn.example.org/media/a.png", "https", "cdn.example.org", "/media/a.png"},
      {"HTTP://127.0.0.1:8080/a%20b.mp3?x=1#f", "http", "127.0.0.1", "/a b.mp3"},
      {"https://[::1]/v.mp4", "https", "[::1]", "/v.mp4"},
      {"https://[::1]:8443/v.mp4", "https", "[::1]", "/v.mp4"},
      {"https://CDN.Example.org/a/./b/../c.png", "https", "cdn.example.org", "/a/c.png"},
      {"file:///tmp/a.png", "file", "", "/tmp/a.png"},
      {"ftp://127.0.0.1/a.png", "ftp", "127.0.0.1", "/a.png"},
      {"", nullptr, nullptr, nullptr},
      {"not a url", nullptr, nullptr, nullptr},
      {"/relative/path.png", nullptr, nullptr, nullptr},
      {"cdn.example.org/a.png", nullptr, nullptr, nullptr},
      {"https://exa mple.org/a.png", nullptr, nullptr, nullptr},
      {"https://example.org/a\n.png", nullptr, nullptr, nullptr},
      {"https://", nullptr, nullptr, nullptr},
      {"https://:443/a.png", nullptr, nullptr, nullptr},
      {"https://host:99999/", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto url = URL::fromString(c.text);
    if (!c.scheme) {
      EXPECT_FALSE(url) << c.text;
      continue;
    }
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
  }
  // The length of 16 carries the NUL and the x into the parser; as a plain C string the text would
  // end after 14 characters and be a valid URL.
  EXPECT_FALSE(URL::fromString(std::string_view("https://a.org/\0x", 16)));
}

TEST(URL, FileUrlsForPathsRoundTrip) {
  const URL url = URL::fileURLWithPath("/tmp/with space/ü#?.png");
  EXPECT_TRUE(url.isFileURL());
  EXPECT_EQ(url.path(), "/tmp/with space/ü#?.png");
  // The # and ? must be escaped, or they would start a fragment and a query; ü becomes its two
  // UTF-8 bytes.
  EXPECT_EQ(url.absoluteString(), "file:///tmp/with%20space/%C3%BC%23%3F.png");
  auto parsed = URL::fromString(url.absoluteString());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->path(), url.path());
}

}  // namespace
