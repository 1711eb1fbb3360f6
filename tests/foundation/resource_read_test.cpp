#include "platform/foundation/resource_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::readWholeResource;
using platform::ResourceReadLimits;
using platform::URL;
using testing_support::HttpResponse;
using testing_support::HttpServer;

std::string text(const platform::Data& data) { return std::string(platform::stringView(data)); }

TEST(ReadWholeResource, LocalFilesWithinTheByteCap) {
  testing_support::TempDir dir;
  std::ofstream(dir / "cover.png") << "0123456789";
  const ResourceReadLimits limits{1.0, 10, {}};
  auto read = readWholeResource(URL::fileURLWithPath((dir / "cover.png").string()), limits);
  ASSERT_TRUE(read) << read.error().reason();
  EXPECT_EQ(text(*read), "0123456789");

  std::ofstream(dir / "big.png") << "01234567890";
  EXPECT_EQ(readWholeResource(URL::fileURLWithPath((dir / "big.png").string()), limits).error().reason(),
            "size cap: resource exceeds the byte limit");
  EXPECT_FALSE(readWholeResource(URL::fileURLWithPath((dir / "missing.png").string()), limits));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(readWholeResource(URL::fileURLWithPath((dir / "pipe").string()), limits));  // returns at once
}

TEST(ReadWholeResource, HttpWithinTheByteCapAndOnlyHttpOrHttps) {
  HttpServer server;
  server.route("/cover.png", HttpResponse::ok("picture"));
  HttpResponse chunked = HttpResponse::ok("x");
  chunked.chunked = true;
  chunked.size = 1024 * 1024;
  server.route("/chunked", chunked);
  HttpResponse missing = HttpResponse::ok("gone");
  missing.status = 404;
  server.route("/missing", missing);
  server.route("/to-file", HttpResponse::redirect("file:///etc/hostname"));
  const ResourceReadLimits limits{5.0, 64 * 1024, {}};

  auto read = readWholeResource(*URL::fromString(server.url("/cover.png")), limits);
  ASSERT_TRUE(read) << read.error().reason();
  EXPECT_EQ(text(*read), "picture");
  EXPECT_EQ(readWholeResource(*URL::fromString(server.url("/chunked")), limits).error().reason(),
            "size cap: resource exceeds the byte limit");
  EXPECT_EQ(readWholeResource(*URL::fromString(server.url("/missing")), limits).error().reason(),
            "http status: the server answered 404");
  EXPECT_FALSE(readWholeResource(*URL::fromString(server.url("/to-file")), limits));
  EXPECT_EQ(readWholeResource(*URL::fromString("ftp://127.0.0.1/a.png"), limits).error().reason(),
            "unsupported: unsupported URL scheme \"ftp\"");
}

TEST(ReadWholeResource, ServerThatNeverAnswersEndsAtTheTimeLimit) {
  HttpServer server;
  HttpResponse silent;
  silent.behaviour = HttpResponse::Behaviour::neverAnswer;
  server.route("/cover.png", silent);
  const auto start = std::chrono::steady_clock::now();
  auto read = readWholeResource(*URL::fromString(server.url("/cover.png")), {0.3, 1024, {}});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(read);
  // A bound, not a timing measurement: the read must give up rather than wait for the server.
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

}  // namespace
