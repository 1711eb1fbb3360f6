#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/json.h"
#include "tests/support/http_server.h"
#include "tests/support/https_server.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Json;
using testing_support::HttpResponse;
using testing_support::HttpServer;
namespace fs = std::filesystem;
namespace mf = media_fixtures;

struct Delivered {
  int status = -1;
  Json out;
  std::string err;
};

class PushMediaServiceTest : public ::testing::Test {
 protected:
  Json payload(const Json& ab) const {
    Json p = {{"aps",
               {{"alert", {{"title", "Lesson"}, {"subtitle", "Chapter 2"}, {"body", "Keep going"}}},
                {"mutable-content", 1}}}};
    if (!ab.is_null()) p["ab"] = ab;
    return p;
  }
  Json descriptor(const Json& url, const Json& type) const {
    return {{"att", {{"url", url}, {"type", type}}}};
  }

  Delivered deliver(const Json& body, std::vector<std::string> extra = {}) {
    std::ofstream(dir / "payload.apns") << body.dump();
    std::vector<std::string> args{"deliver", (dir / "payload.apns").string(), "--verbose",
                                  "--attachments-dir", (dir / "store").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // A private TMPDIR shows that the runtime removes its temporary folder.
    const auto result =
        testing_support::runProgram("push-media-service", args, {"TMPDIR=" + (dir / "tmp").string()});
    Delivered run{result.status, Json(), result.err};
    if (auto parsed = platform::parseJson(result.out)) run.out = *parsed;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "temporary folder left behind";
    return run;
  }
  void expectUnaltered(const Delivered& run, const Json& sent, const std::string& reason) {
    EXPECT_EQ(run.status, 0) << reason;
    EXPECT_EQ(run.out["title"], "Lesson");
    EXPECT_EQ(run.out["subtitle"], "Chapter 2");
    EXPECT_EQ(run.out["body"], "Keep going");
    EXPECT_EQ(run.out["userInfo"], sent);
    EXPECT_EQ(run.out["attachments"], Json::array()) << reason;
    EXPECT_NE(run.err.find(reason), std::string::npos) << "stderr: " << run.err;
  }
  // The one delivered attachment: its type, and its file in the store with the served bytes.
  void expectAttached(const Delivered& run, const std::string& type, const std::string& bytes) {
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.out["attachments"].size(), 1u) << run.err;
    const Json& attachment = run.out["attachments"][0];
    EXPECT_EQ(attachment["type"], type);
    EXPECT_FALSE(attachment["identifier"].get<std::string>().empty());
    const std::string url = attachment["url"];
    ASSERT_EQ(url.rfind("file://" + (dir / "store").string() + "/", 0), 0u) << url;
    std::stringstream stored;
    stored << std::ifstream(url.substr(7), std::ios::binary).rdbuf();
    EXPECT_EQ(stored.str(), bytes);
  }

  void SetUp() override { fs::create_directory(dir / "tmp"); }

  testing_support::TempDir dir;
  HttpServer server;
};

TEST_F(PushMediaServiceTest, AttachesImageAudioAndMovie) {
  struct Case {
    const char* path;
    const char* type;
    std::string bytes;
    const char* uti;
  };
  const Case cases[] = {{"/cover.png", "png", mf::png(), "public.png"},
                        {"/word.mp3", "mp3", mf::mp3(), "public.mp3"},
                        {"/clip.mp4", "mp4", mf::mp4(), "public.mpeg-4"}};
  for (const auto& c : cases) {
    server.route(c.path, HttpResponse::ok(c.bytes));
    const Json sent = payload(descriptor(server.url(c.path), c.type));
    const Delivered run = deliver(sent);
    expectAttached(run, c.uti, c.bytes);
    EXPECT_EQ(run.out["title"], "Lesson");
    EXPECT_EQ(run.out["userInfo"], sent);
  }
}

TEST_F(PushMediaServiceTest, DescriptorProblemsDeliverUnalteredWithoutDownloading) {
  server.route("/a.png", HttpResponse::ok(mf::png()));
  const std::string good = server.url("/a.png");
  struct Case {
    Json ab;
    const char* reason;
  };
  const Case cases[] = {
      {Json(), "No \"ab\" dictionary"},
      {"text", "No \"ab\" dictionary"},
      {Json::object(), "No \"ab\" → \"att\" dictionary"},
      {{{"att", Json::array({good})}}, "No \"ab\" → \"att\" dictionary"},
      {{{"att", {{"type", "png"}}}}, "No \"url\" text"},
      {descriptor(42, "png"), "No \"url\" text"},
      {descriptor("not a url", "png"), "Cannot parse not a url to URL."},
      {descriptor("http://127.0.0.1:" + std::to_string(server.port()) + "/a b.png", "png"), "Cannot parse"},
      {{{"att", {{"url", good}}}}, "No \"type\" text"},
      {descriptor(good, 7), "No \"type\" text"},
      // Unsafe input from the remote server.
      {descriptor(good, "../x"), "Refusing attachment type \"../x\""},
      {descriptor(good, "png/../../etc"), "Refusing attachment type"},
      {descriptor(good, ".."), "Refusing attachment type"},
      {descriptor(good, std::string("png\0x", 5)), "Refusing attachment type \"png\\u0000x\""},
      {descriptor(good, ""), "Refusing attachment type"},
      {descriptor(good, "averyveryverylongextension"), "Refusing attachment type"},
      {descriptor("file:///etc/hostname", "png"), "only http and https are downloaded"},
      {descriptor("ftp://127.0.0.1/a.png", "png"), "only http and https are downloaded"},
  };
  for (const auto& c : cases) {
    const Json sent = payload(c.ab);
    expectUnaltered(deliver(sent), sent, c.reason);
  }
  EXPECT_EQ(server.hits("/a.png"), 0);
}

TEST_F(PushMediaServiceTest, DownloadProblemsDeliverUnaltered) {
  HttpResponse dropped = HttpResponse::ok(mf::png() + std::string(4000, 'x'));
  dropped.behaviour = HttpResponse::Behaviour::dropMidBody;
  HttpResponse serverError = HttpResponse::ok("<h1>Internal Server Error</h1>", "text/html");
  serverError.status = 500;
  HttpResponse huge = HttpResponse::ok(mf::png());
  huge.chunked = true;  // no Content-Length: the cap must hold while the body streams
  huge.size = 10 * 1024 * 1024 + 1;
  HttpResponse wrongKind = HttpResponse::ok(mf::mp3());
  server.route("/dropped.png", dropped);
  server.route("/error.png", serverError);
  server.route("/loop.png", HttpResponse::redirect("/loop.png"));
  server.route("/to-file.png", HttpResponse::redirect("file:///etc/hostname"));
  server.route("/huge.png", huge);
  server.route("/sound.png", wrongKind);
  server.route("/page.txt", HttpResponse::ok("hello", "text/plain"));
  std::string refused;
  {
    HttpServer stopped;
    refused = stopped.url("/a.png");
  }
  struct Case {
    std::string url;
    const char* type;
    const char* reason;
  };
  const Case cases[] = {
      {server.url("/dropped.png"), "png",
       "Error fetching attachment, displaying content unaltered: The network"},
      {server.url("/loop.png"), "png",
       "Error fetching attachment, displaying content unaltered: too many HTTP"},
      {server.url("/to-file.png"), "png",
       "Error fetching attachment, displaying content unaltered: unsupported URL"},
      {server.url("/huge.png"), "png",
       "Error fetching attachment, displaying content unaltered: The resource exceeds"},
      {refused, "png", "Error fetching attachment, displaying content unaltered: Could not connect"},
      // Downloaded, but the platform does not take the file.
      {server.url("/error.png"), "png", "Error creating attachment, displaying content unaltered"},
      {server.url("/sound.png"), "png", "(UNErrorDomain 105)"},
      {server.url("/page.txt"), "txt", "(UNErrorDomain 101)"},
  };
  for (const auto& c : cases) {
    const Json sent = payload(descriptor(c.url, c.type));
    expectUnaltered(deliver(sent), sent, c.reason);
  }
}

TEST_F(PushMediaServiceTest, ErrorStatusWithAnAcceptableBodyIsStillAttached) {
  HttpResponse notFound = HttpResponse::ok(mf::png(), "image/png");
  notFound.status = 404;
  server.route("/missing.png", notFound);
  expectAttached(deliver(payload(descriptor(server.url("/missing.png"), "png"))), "public.png", mf::png());
}

TEST_F(PushMediaServiceTest, SlowServerGetsTheOriginalContentAtTheTimeLimit) {
  HttpResponse silent;
  silent.behaviour = HttpResponse::Behaviour::neverAnswer;
  server.route("/slow.png", silent);
  const Json sent = payload(descriptor(server.url("/slow.png"), "png"));
  const Delivered run = deliver(sent, {"--time-limit", "1"});
  expectUnaltered(run, sent, "Time will expire, displaying content unaltered.");
  EXPECT_EQ(server.hits("/slow.png"), 1);
}

TEST_F(PushMediaServiceTest, HttpsNeedsACertificateTheRuntimeTrusts) {
  fs::create_directory(dir / "www");
  std::ofstream(dir / "www" / "cover.png", std::ios::binary) << mf::png();
  testing_support::HttpsFileServer https(dir / "www");
  const Json sent = payload(descriptor(https.url("/cover.png"), "png"));
  expectUnaltered(deliver(sent), sent, "The certificate for this server is invalid.");
  expectAttached(deliver(sent, {"--ca-file", https.certificateFile().string()}), "public.png", mf::png());
}

TEST_F(PushMediaServiceTest, FilesThatAreNotPayloadsAreRefusedWithOneLine) {
  struct Case {
    std::string content;
    const char* message;
  };
  const Case cases[] = {
      {"not json", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {R"({"ab":{}})", "not a notification payload: no \"aps\" dictionary"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "bad.apns") << c.content;
    const auto result =
        testing_support::runProgram("push-media-service", {"deliver", (dir / "bad.apns").string()});
    EXPECT_EQ(result.status, 2) << c.content;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "push-media-service: " + (dir / "bad.apns").string() + ": " + c.message + "\n");
  }
  const auto missing =
      testing_support::runProgram("push-media-service", {"deliver", (dir / "none.apns").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no such payload file"), std::string::npos);
  const auto fromStdin = testing_support::runProgram("push-media-service", {"deliver", "-"}, {}, "{}");
  EXPECT_EQ(fromStdin.status, 2);
  EXPECT_EQ(fromStdin.err, "push-media-service: stdin: not a notification payload: no \"aps\" dictionary\n");
}

}  // namespace
