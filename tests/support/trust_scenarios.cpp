/*
 * Builds a table of URLs that a client should accept or refuse, with a live server behind each.
 * The constructor does all the work in order: it writes the media file, starts the plain http
 * server's route, then issues certificates and starts TLS servers as the table is filled. The
 * servers live as long as the object, and so do the URLs.
 */
#include "tests/support/trust_scenarios.h"

#include <fstream>

namespace testing_support {
namespace {

std::filesystem::path created(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

TrustScenarios::TrustScenarios(const std::filesystem::path& folder, const std::string& bytes)
    : authority_(created(folder / "pki")) {
  const auto www = created(folder / "www");
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // server is given the folder.
  std::ofstream(www / "cover.png", std::ios::binary) << bytes;
  plain_.route("/cover.png", HttpResponse::ok(bytes, "image/png"));
  environment_ = {laxOpenSslConfiguration(folder / "lax-openssl.cnf")};

  // `servers_` owns the server; the returned pointer stays valid as the vector grows because only
  // the unique_ptrs move.
  const auto serve = [&](const TestCredential& credential, const TlsServerSettings& settings = {}) {
    servers_.push_back(std::make_unique<TlsTestServer>(www, credential, settings));
    return servers_.back().get();
  };
  const TestCredential valid = authority_.issue("valid");
  const TlsTestServer* good = serve(valid, {.redirects = {{"/down.png", plain_.url("/cover.png")}}});
  // Added after `good` exists, since the two servers redirect to each other and this route needs
  // its URL.
  plain_.route("/up.png", HttpResponse::redirect(good->url("/cover.png")));
  const TestCredential revoked = authority_.issue("revoked");
  // Named because each of these two credentials is used twice: to serve and to make its own
  // stapled status.
  const TestCredential stapled = authority_.issue("stapled");
  cases_ = {
      {"valid", good->url("/cover.png"), true, ""},
      {"http to https", plain_.url("/up.png"), true, ""},
      {"stapled good",
       serve(stapled, {.stapledStatus = authority_.status(stapled, false)})->url("/cover.png"), true, ""},
      {"https to http", good->url("/down.png"), false, "which is not https"},
      {"CommonName only", serve(authority_.issue("cn-only", {.altName = false}))->url("/cover.png"), false,
       "only in the CommonName"},
      {"TLS 1.0", serve(valid, {.tls10Only = true})->url("/cover.png"), false, "protocol version"},
      {"no serverAuth", serve(authority_.issue("no-eku", {.serverAuth = false}))->url("/cover.png"), false,
       "lacks the serverAuth extended key usage"},
      {"900 days", serve(authority_.issue("long", {.days = 900}))->url("/cover.png"), false,
       "valid for more than 825 days"},
      {"RSA-1024", serve(authority_.issue("weak", {.key = "rsa:1024"}))->url("/cover.png"), false,
       "key too weak"},
      {"SHA-1", serve(authority_.issue("sha1", {.digest = "sha1"}))->url("/cover.png"), false,
       "digest algorithm too weak"},
      {"stapled revoked",
       serve(revoked, {.stapledStatus = authority_.status(revoked, true)})->url("/cover.png"), false,
       "revoked"},
  };
}

}  // namespace testing_support
