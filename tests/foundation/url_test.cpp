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

// `URL(string:)` of apps built for iOS 17 and later. The space and non-ASCII rows are the platform's
// documented behaviour; the rows marked "inferred" follow the open-source Foundation parser.
TEST(URL, InvalidCharactersArePercentEncodedAsOnIOS17) {
  struct Case {
    std::string_view text;
    const char* absolute;  // null: does not parse
  };
  const Case cases[] = {
      {"https://cdn.example.org/my cover.png", "https://cdn.example.org/my%20cover.png"},
      {"https://cdn.example.org/café.png", "https://cdn.example.org/caf%C3%A9.png"},
      {"https://cdn.example.org/книга/обложка.jpg",
       "https://cdn.example.org/%D0%BA%D0%BD%D0%B8%D0%B3%D0%B0/"
       "%D0%BE%D0%B1%D0%BB%D0%BE%D0%B6%D0%BA%D0%B0.jpg"},
      {"https://cdn.example.org/a.png?name=my cover&v=1",
       "https://cdn.example.org/a.png?name=my%20cover&v=1"},
      {"https://cdn.example.org/a.png#frag ment", "https://cdn.example.org/a.png#frag%20ment"},
      {"https://cdn.example.org/a.png\n", "https://cdn.example.org/a.png%0A"},
      // Already valid: kept as written.
      {"https://cdn.example.org/a%20b.png", "https://cdn.example.org/a%20b.png"},
      {"https://user:pa ss@cdn.example.org/a.png", "https://user:pa%20ss@cdn.example.org/a.png"},
      // Inferred: an invalid component is encoded whole, its "%" included.
      {"https://cdn.example.org/a b%20c.png", "https://cdn.example.org/a%20b%2520c.png"},
      {"https://cdn.example.org/100%.png", "https://cdn.example.org/100%25.png"},
      // Never encoded: the scheme, the host and the port.
      {" https://cdn.example.org/a.png", nullptr},
      {"ht tp://cdn.example.org/a.png", nullptr},
      {"https://exa mple.org/a.png", nullptr},
      // The platform IDNA-encodes this host; we refuse it (no punycode in our parser).
      {"https://café.example/a.png", nullptr},
      {"https://cdn.example.org:44 3/a.png", nullptr},
      {"not a url", nullptr},
      {"cdn.example.org/a b.png", nullptr},
  };
  for (const auto& c : cases) {
    auto url = URL::fromStringEncodingInvalidCharacters(c.text);
    if (!c.absolute) {
      EXPECT_FALSE(url) << c.text;
      continue;
    }
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->absoluteString(), c.absolute) << c.text;
  }
  EXPECT_EQ(URL::fromStringEncodingInvalidCharacters("https://cdn.example.org/my cover.png")->path(),
            "/my cover.png");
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
