// Where `widget-host serve` reads covers from: public addresses only unless a host is allowed, trusted as
// the platform trusts them, never through a proxy it was not given, a failure remembered.
#include "tests/host/serve_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/trust_scenarios.h"

namespace serve_testing {
namespace {

TEST_F(ServeTest, CoversFromInnerAddressesAndFilesAreRefusedByDefault) {
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(
                                 readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "image/png"));
  const std::string port = std::to_string(covers.port());
  EXPECT_EQ(coverShown(base_, "http://127.0.0.1:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base_, "http://localhost:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base_, "file://" COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "NovaluLogoSmall");
  // Refused before connecting: the loopback server never saw a request.
  EXPECT_EQ(covers.hits("/cover.png"), 0);
}

TEST(ServeCoverTest, AllowedHostsAreReadOnceAndRedirectsAreCheckedAgain) {
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(
                                 readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "image/png"));
  const std::string port = std::to_string(covers.port());
  covers.route("/elsewhere.png",
               testing_support::HttpResponse::redirect("http://127.0.0.1:" + port + "/cover.png"));
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1",
                                           "--allow-cover-host", "localhost"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();

  const std::string allowed = "http://localhost:" + port + "/cover.png";
  EXPECT_EQ(coverShown(base, allowed), "data");
  EXPECT_EQ(coverShown(base, allowed), "data");
  EXPECT_EQ(covers.hits("/cover.png"), 1);  // the second drawing took the decoded cover from the cache
  // Allowed by name, not by address: the same server under its address is refused, also after a redirect.
  EXPECT_EQ(coverShown(base, "http://127.0.0.1:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base, "http://localhost:" + port + "/elsewhere.png"), "NovaluLogoSmall");
  EXPECT_EQ(covers.hits("/elsewhere.png"), 1);
  EXPECT_EQ(covers.hits("/cover.png"), 1);
  EXPECT_EQ(coverShown(base, "file://" COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "NovaluLogoSmall");
}

// Covers are trusted as the platform trusts them, whatever the system's OpenSSL configuration allows; the
// access log line of a request whose cover was refused says why.
TEST(ServeCoverTest, CoversAreTrustedAsThePlatformTrustsThem) {
  testing_support::TempDir dir;
  testing_support::TrustScenarios scenarios(dir / "trust",
                                            readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"));
  BackgroundProcess server("widget-host",
                           {"serve", "--listen", "127.0.0.1:0", "--workers", "1", "--allow-cover-host",
                            "127.0.0.1", "--ca-file", scenarios.rootFile().string()},
                           scenarios.environment());
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  for (const auto& c : scenarios.cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(coverShown(base, c.url), c.trusted ? "data" : "NovaluLogoSmall");
    if (c.trusted) continue;
    const auto logged = server.waitForLine(c.reason, std::chrono::seconds(10));
    ASSERT_TRUE(logged) << server.err();
    const auto fields = platform::parseJson(*logged);
    ASSERT_TRUE(fields) << *logged;
    EXPECT_NE(fields->value("cover_refused", std::string()).find(c.reason), std::string::npos) << *logged;
  }
}

// A proxy named by the environment is never taken: through one, the address check would see only the proxy,
// and every inner address would be reachable through it.
TEST(ServeCoverTest, EnvironmentProxiesAreNotTaken) {
  const std::string cover = readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png");
  testing_support::HttpServer proxy;
  const std::string inner = "http://10.255.255.1/cover.png";
  proxy.route(inner, testing_support::HttpResponse::ok(cover, "image/png"));
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(cover, "image/png"));
  const std::string via = "http://127.0.0.1:" + std::to_string(proxy.port());
  BackgroundProcess server(
      "widget-host",
      {"serve", "--listen", "127.0.0.1:0", "--workers", "1", "--allow-cover-host", "127.0.0.1",
       "--cover-cache-mb", "0"},
      {"http_proxy=" + via, "HTTPS_PROXY=" + via, "ALL_PROXY=" + via, "all_proxy=" + via});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  EXPECT_EQ(coverShown(base, covers.url("/cover.png")), "data");
  EXPECT_EQ(coverShown(base, inner), "NovaluLogoSmall");
  EXPECT_EQ(proxy.hits(inner) + proxy.hits(covers.url("/cover.png")), 0);
  EXPECT_EQ(covers.hits("/cover.png"), 1);
}

// Through the proxy the operator names, each cover's own address is checked, resolved here, and the proxy is
// asked to tunnel to that address: the proxy's being on loopback opens nothing else on loopback.
TEST(ServeCoverTest, ANamedProxyTunnelsToTheCheckedAddressOnly) {
  testing_support::TempDir dir;
  testing_support::ConnectProxy proxy(dir / "proxy.log");
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(
                                 readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "image/png"));
  const std::string port = std::to_string(covers.port());
  covers.route("/inner.png",
               testing_support::HttpResponse::redirect("http://127.0.0.1:" + port + "/cover.png"));
  BackgroundProcess server(
      "widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1", "--cover-proxy", proxy.url(),
                      "--allow-cover-host", "localhost", "--cover-cache-mb", "0"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();

  EXPECT_EQ(coverShown(base, "http://localhost:" + port + "/cover.png"), "data");
  EXPECT_EQ(coverShown(base, "http://127.0.0.1:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base, "http://localhost:" + port + "/inner.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base, "http://10.255.255.1/cover.png"), "NovaluLogoSmall");
  // The allowed name was tunnelled to the address resolved here; nothing else reached the proxy, and the
  // redirect to a refused address was not followed.
  const auto requests = proxy.requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    EXPECT_TRUE(request == "CONNECT 127.0.0.1:" + port + " HTTP/1.1" ||
                request == "CONNECT [::1]:" + port + " HTTP/1.1")
        << request;
  }
  EXPECT_EQ(covers.hits("/cover.png"), 1);
  EXPECT_EQ(covers.hits("/inner.png"), 1);
  EXPECT_EQ(runProgram("widget-host", {"serve", "--cover-proxy", "socks5://127.0.0.1:1"}).status, 2);
}

TEST(ServeCoverTest, AFailedCoverIsRememberedAndNotAskedForAgainAtOnce) {
  testing_support::HttpServer covers;
  testing_support::HttpResponse missing;
  missing.status = 404;
  covers.route("/missing.png", missing);
  testing_support::HttpResponse broken;
  broken.behaviour = testing_support::HttpResponse::Behaviour::closeWithoutAnswer;
  covers.route("/broken.png", broken);
  covers.route("/not-an-image.png", testing_support::HttpResponse::ok("not a picture", "image/png"));
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1",
                                           "--allow-cover-host", "localhost"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  const std::string host = "http://localhost:" + std::to_string(covers.port());
  for (const char* path : {"/missing.png", "/broken.png", "/not-an-image.png"}) {
    EXPECT_EQ(coverShown(base, host + path), "NovaluLogoSmall") << path;
    EXPECT_EQ(coverShown(base, host + path), "NovaluLogoSmall") << path;
    EXPECT_EQ(covers.hits(path), 1) << path;
  }
}

}  // namespace
}  // namespace serve_testing
