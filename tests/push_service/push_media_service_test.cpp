#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/json.h"
#include "tests/support/http_server.h"
#include "tests/support/https_server.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trust_scenarios.h"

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

  // The arguments that deliver the payload `body`, written to a file, into the test's attachment store.
  std::vector<std::string> deliverArgs(const Json& body, bool verbose = true) {
    std::ofstream(dir / "payload.apns") << body.dump();
    std::vector<std::string> args{"deliver", (dir / "payload.apns").string(), "--attachments-dir",
                                  (dir / "store").string()};
    if (verbose) args.push_back("--verbose");
    return args;
  }
  // A private TMPDIR shows that the runtime removes its temporary folder.
  std::string tmpdir() const { return "TMPDIR=" + (dir / "tmp").string(); }

  // `environment` adds to the test's; a TMPDIR there replaces the private one.
  Delivered deliver(const Json& body, std::vector<std::string> extra = {},
                    std::vector<std::string> environment = {}) {
    std::vector<std::string> args = deliverArgs(body);
    args.insert(args.end(), extra.begin(), extra.end());
    if (std::none_of(environment.begin(), environment.end(),
                     [](const std::string& setting) { return setting.starts_with("TMPDIR="); }))
      environment.push_back(tmpdir());
    const auto result = testing_support::runProgram("push-media-service", args, environment);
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

// Every file under `folder`, hidden ones and those in subfolders included.
std::vector<fs::path> filesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_directory()) files.push_back(entry.path());
  }
  return files;
}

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
      {descriptor("http ://127.0.0.1:" + std::to_string(server.port()) + "/a.png", "png"), "Cannot parse"},
      {descriptor("http://127.0.0.1:" + std::to_string(server.port()) + "x/a.png", "png"), "Cannot parse"},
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
  server.route("/signature.png", HttpResponse::ok(mf::png().substr(0, 8), "image/png"));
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
      {server.url("/huge.png"), "png", "; a png attachment takes at most 10485760 bytes"},
      {refused, "png", "Error fetching attachment, displaying content unaltered: Could not connect"},
      // Downloaded, but the platform does not take the file.
      {server.url("/error.png"), "png",
       "Error creating attachment, displaying content unaltered: Attachment file is corrupt or of another "
       "type (UNErrorDomain 105); the server answered HTTP status 500 (text/html, 30 bytes)"},
      {server.url("/absent.png"), "png",
       "(UNErrorDomain 105); the server answered HTTP status 404 (no Content-Type, 10 bytes)"},
      {server.url("/sound.png"), "png", "(UNErrorDomain 105); the server answered HTTP status 200"},
      {server.url("/page.txt"), "txt",
       "(UNErrorDomain 101); the server answered HTTP status 200 (text/plain, 5 bytes)"},
      {server.url("/signature.png"), "png", "(UNErrorDomain 105)"},
  };
  for (const auto& c : cases) {
    const Json sent = payload(descriptor(c.url, c.type));
    expectUnaltered(deliver(sent), sent, c.reason);
    // The downloads waited in the store's staging folder: nothing of them is left there.
    EXPECT_EQ(filesUnder(dir / "store"), std::vector<fs::path>{}) << c.url;
  }
}

TEST_F(PushMediaServiceTest, ErrorStatusWithAnAcceptableBodyIsStillAttached) {
  HttpResponse notFound = HttpResponse::ok(mf::png(), "image/png");
  notFound.status = 404;
  server.route("/missing.png", notFound);
  const Delivered run = deliver(payload(descriptor(server.url("/missing.png"), "png")));
  expectAttached(run, "public.png", mf::png());
  EXPECT_NE(run.err.find("Attached, although the server answered HTTP status 404 (image/png"),
            std::string::npos)
      << run.err;
}

// As `URL(string:)` reads them in apps built for iOS 17 and later: a space and raw non-ASCII letters are
// percent-encoded as UTF-8, and the server is asked for the encoded path.
TEST_F(PushMediaServiceTest, MediaUrlsWithInvalidCharactersAreEncodedAndFetched) {
  server.route("/covers/my%20cover.png", HttpResponse::ok(mf::png(), "image/png"));
  server.route("/covers/caf%C3%A9.png", HttpResponse::ok(mf::png(), "image/png"));
  for (const char* path : {"/covers/my cover.png", "/covers/café.png"}) {
    expectAttached(deliver(payload(descriptor(server.url(path), "png"))), "public.png", mf::png());
  }
  EXPECT_EQ(server.hits("/covers/my%20cover.png"), 1);
  EXPECT_EQ(server.hits("/covers/caf%C3%A9.png"), 1);
}

// Fields real payloads ship with the wrong type are read past as the phone does: the media is still
// attached and the rest of the alert shown.
TEST_F(PushMediaServiceTest, FieldsOfAnotherTypeDoNotStopTheDelivery) {
  server.route("/a.png", HttpResponse::ok(mf::png(), "image/png"));
  const Json sent = {{"aps",
                      {{"alert", {{"title", "Lesson"}, {"body", nullptr}}},
                       {"badge", "1"},
                       {"sound", {{"critical", 1}, {"volume", 0.8}}},
                       {"thread-id", 42},
                       {"category", 7},
                       {"mutable-content", "1"}}},
                     {"ab", descriptor(server.url("/a.png"), "png")}};
  const Delivered run = deliver(sent);
  expectAttached(run, "public.png", mf::png());
  EXPECT_EQ(run.out["title"], "Lesson");
  EXPECT_EQ(run.out["body"], "");
  EXPECT_FALSE(run.out.contains("badge"));
  EXPECT_FALSE(run.out.contains("sound"));
  EXPECT_EQ(run.out["threadIdentifier"], "");
  EXPECT_EQ(run.out["userInfo"], sent);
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

// Downloads are trusted as the platform trusts them, whatever the system's OpenSSL configuration allows: a
// trusted server's bytes are attached unaltered, any other delivers the content unaltered and says why.
TEST_F(PushMediaServiceTest, DownloadsAreTrustedAsThePlatformTrustsThem) {
  testing_support::TrustScenarios scenarios(dir / "trust", mf::png());
  for (const auto& c : scenarios.cases()) {
    SCOPED_TRACE(c.name);
    const Json sent = payload(descriptor(c.url, "png"));
    const Delivered run =
        deliver(sent, {"--ca-file", scenarios.rootFile().string()}, scenarios.environment());
    if (c.trusted) {
      expectAttached(run, "public.png", mf::png());
    } else {
      expectUnaltered(run, sent, c.reason);
    }
  }
}

// The roots given are the only extra ones: the environment's certificate settings are not read.
TEST_F(PushMediaServiceTest, CertificateEnvironmentVariablesAreIgnored) {
  testing_support::TrustScenarios scenarios(dir / "trust", mf::png());
  const Json sent = payload(descriptor(scenarios.cases().front().url, "png"));
  const std::string root = scenarios.rootFile().string();
  const Delivered run = deliver(
      sent, {},
      {"SSL_CERT_FILE=" + root, "SSL_CERT_DIR=" + root.substr(0, root.rfind('/')), "CURL_CA_BUNDLE=" + root});
  expectUnaltered(run, sent, "The certificate for this server is invalid.");
}

// Media never go through a proxy the environment names: a host only the proxy would answer for stays unknown.
TEST_F(PushMediaServiceTest, EnvironmentProxiesAreNotTaken) {
  HttpServer proxy;
  const std::string far = "http://media.invalid/cover.png";
  proxy.route(far, HttpResponse::ok(mf::png()));
  const std::string via = proxy.url("");
  const Json sent = payload(descriptor(far, "png"));
  const Delivered run =
      deliver(sent, {}, {"http_proxy=" + via, "HTTPS_PROXY=" + via, "ALL_PROXY=" + via, "all_proxy=" + via});
  expectUnaltered(run, sent, "A server with the specified hostname could not be found.");
  EXPECT_EQ(proxy.hits(far), 0);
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

TEST_F(PushMediaServiceTest, TmpdirMattersOnlyWithoutAStoreToStageIn) {
  server.route("/a.png", HttpResponse::ok(mf::png()));
  std::ofstream(dir / "a-file") << "x";
  const Json sent = payload(descriptor(server.url("/a.png"), "png"));
  // /proc stands for a read-only folder: even root cannot create a folder in it.
  const fs::path unusable[] = {dir / "missing", dir / "a-file", fs::path("/proc")};
  // Downloads wait in the store's staging folder, so a store that can be used takes them in whatever TMPDIR
  // is, and leaves nothing in the staging folder once the download is its attachment.
  for (const fs::path& tmpdir : unusable) {
    const Delivered run = deliver(sent, {}, {"TMPDIR=" + tmpdir.string()});
    expectAttached(run, "public.png", mf::png());
    EXPECT_EQ(filesUnder(dir / "store").size(), 1u) << tmpdir;
    fs::remove_all(dir / "store");
  }
  EXPECT_EQ(server.hits("/a.png"), 3);
  // A store that cannot be made leaves the temporary folder as the only place for downloads.
  std::ofstream(dir / "store") << "not a folder";
  for (const fs::path& tmpdir : unusable) {
    expectUnaltered(
        deliver(sent, {}, {"TMPDIR=" + tmpdir.string()}), sent,
        "Error fetching attachment, displaying content unaltered: The temporary file could not be "
        "created.");
  }
  EXPECT_EQ(server.hits("/a.png"), 3);
}

TEST_F(PushMediaServiceTest, BadArgumentsAndInputFilesAreRefusedAtStartWithOneLine) {
  const fs::path good = dir / "good.apns";
  std::ofstream(good) << payload(Json()).dump();
  std::ofstream(dir / "junk.pem") << "not a certificate\n";
  std::ofstream(dir / "broken.pem") << "-----BEGIN CERTIFICATE-----\nAAAA!!\n-----END CERTIFICATE-----\n";
  std::ofstream(dir / "long.apns") << std::string(5000, ' ');
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  const std::string fifo = (dir / "fifo").string(), folder = (dir / "folder").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string limitMessage = "--time-limit must be a positive number of seconds, at most 86400";
  const Case cases[] = {
      {{"--time-limit", "1e10"}, limitMessage},
      {{"--time-limit", "86400.5"}, limitMessage},
      {{"--time-limit", "0"}, limitMessage},
      {{"--time-limit", "nan"}, limitMessage},
      {{"--time-limit", "inf"}, limitMessage},
      // A FIFO would block the open until a writer came: refused before the time limit starts.
      {{"--ca-file", fifo}, fifo + ": not a regular file"},
      {{"--ca-file", folder}, folder + ": not a regular file"},
      {{"--ca-file", "/dev/zero"}, "/dev/zero: not a regular file"},
      {{"--ca-file", (dir / "junk.pem").string()},
       (dir / "junk.pem").string() + ": no PEM certificate in the file"},
      {{"--ca-file", (dir / "broken.pem").string()},
       (dir / "broken.pem").string() + ": no PEM certificate in the file"},
      {{"--ca-file", (dir / "none.pem").string()},
       (dir / "none.pem").string() + ": no such certificate file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"deliver", good.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = testing_support::runProgram("push-media-service", args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "push-media-service: " + c.message + "\n");
  }
  const Case payloads[] = {
      {{fifo}, fifo + ": not a regular file"},
      {{"/dev/zero"}, "/dev/zero: not a regular file"},
      {{folder}, folder + ": not a regular file"},
      {{(dir / "long.apns").string()},
       (dir / "long.apns").string() + ": payload exceeds 4096 bytes, the most a remote notification carries"},
  };
  for (const auto& c : payloads) {
    const auto result = testing_support::runProgram("push-media-service", {"deliver", c.args[0]});
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.err, "push-media-service: " + c.message + "\n");
  }
}

TEST_F(PushMediaServiceTest, FailedOutputWriteIsStatusOneAndLeavesTheStoreUnchanged) {
  server.route("/a.png", HttpResponse::ok(mf::png()));
  const std::vector<std::string> args = deliverArgs(payload(descriptor(server.url("/a.png"), "png")), false);
  struct Case {
    const char* name;
    std::string stdoutPath;
    bool closedPipe;
    const char* reason;
  };
  const Case cases[] = {{"full disk", "/dev/full", false, "No space left on device"},
                        {"closed pipe", "", true, "Broken pipe"}};
  for (const auto& c : cases) {
    testing_support::RunOptions options{.environment = {tmpdir()}, .stdoutPath = c.stdoutPath};
    int pipeEnds[2] = {-1, -1};
    if (c.closedPipe) {
      ASSERT_EQ(::pipe(pipeEnds), 0);
      ::close(pipeEnds[0]);  // nobody will read
      options.stdoutFd = pipeEnds[1];
    }
    testing_support::ProgramRun run("push-media-service", args, options);
    if (c.closedPipe) ::close(pipeEnds[1]);
    const auto result = run.wait();
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err,
              std::string("push-media-service: cannot write the delivered content: ") + c.reason + "\n")
        << c.name;
    // The file was downloaded and accepted, but the delivery never reached the system.
    EXPECT_EQ(filesUnder(dir / "store"), std::vector<fs::path>{}) << c.name;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << c.name;
  }
  EXPECT_EQ(server.hits("/a.png"), 2);
}

TEST_F(PushMediaServiceTest, TerminationSignalDuringADownloadRemovesTheTemporaryFile) {
  HttpResponse stalled = HttpResponse::ok(mf::png());
  stalled.size = 256 * 1024;  // half of it arrives, then nothing
  stalled.behaviour = HttpResponse::Behaviour::stallMidBody;
  server.route("/stalled.png", stalled);
  const std::vector<std::string> args = deliverArgs(payload(descriptor(server.url("/stalled.png"), "png")));
  for (const int signal : {SIGINT, SIGTERM}) {
    testing_support::ProgramRun run("push-media-service", args, {.environment = {tmpdir()}});
    // Waits (bounded, as a guard against a hang) until the half body is in the temporary download file,
    // which waits in the store's staging folder.
    bool downloading = false;
    for (int i = 0; i < 1000 && !downloading; ++i) {
      for (const auto& file : filesUnder(dir / "store")) {
        std::error_code ec;
        downloading |= fs::file_size(file, ec) >= 128 * 1024 && !ec;
      }
      if (!downloading) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(downloading) << "the download did not start";
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    const auto result = run.wait();
    EXPECT_EQ(result.signal, signal) << "ends by the signal it got";
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(filesUnder(dir / "store"), std::vector<fs::path>{}) << strsignal(signal);
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << strsignal(signal);
  }
}

TEST_F(PushMediaServiceTest, OutputGrowsWithThePayloadNotWithItsDepth) {
  // 50 levels indented would print about 5 KB for 150 bytes; 2,000 levels, the most 4 KB can hold, 8 MB.
  for (const int depth : {50, 2000}) {
    const std::string text =
        R"({"aps":{"alert":"deep"},"nested":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    std::ofstream(dir / "deep.apns") << text;
    const auto result =
        testing_support::runProgram("push-media-service", {"deliver", (dir / "deep.apns").string()});
    if (depth > 50 && result.status == 2) {
      // The JSON reader may refuse such depth outright: one line, nothing on standard output.
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      continue;
    }
    ASSERT_EQ(result.status, 0) << depth << result.err;
    EXPECT_LT(result.out.size(), text.size() + 512) << depth;
    const auto delivered = platform::parseJson(result.out);
    ASSERT_TRUE(delivered) << depth;
    EXPECT_TRUE((*delivered)["userInfo"] == *platform::parseJson(text)) << depth;
  }
}

TEST_F(PushMediaServiceTest, VerboseLinesEscapeControlCharactersFromThePayload) {
  const Json sent = payload(descriptor("http://\u001b[2J\u001b]0;owned\u0007\nFAKE LINE\u009b/a.png", "png"));
  const Delivered run = deliver(sent);
  EXPECT_EQ(run.status, 0);
  // In the host name, where no invalid character is encoded, so the text reaches the log as sent.
  EXPECT_EQ(run.err, "Cannot parse http://\\x1B[2J\\x1B]0;owned\\x07\\x0AFAKE LINE\\u009B/a.png to URL.\n");
}

}  // namespace
