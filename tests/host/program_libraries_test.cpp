// Which shared libraries each command line of the host's programs maps: the launcher, the timeline program
// and the drawing program each load only what their commands need.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::runProgram;

class ProgramLibraries : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;  // first: the files below are written into it
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  std::string attributes_ = write("attributes.json", R"({"book_id":"b","book_title":"Deep Work",
      "did_hit_streak_today":true,"current_streak":12})");
  std::string state_ = write("state.json", R"({"progress":0.6})");
};

// What the dynamic loader reports of a widget-host run under LD_DEBUG=files: every library it maps, at
// start-up or through dlopen, in either half of the host, and the program that needs it.
std::string loaderLog(const std::vector<std::string>& args) {
  const auto run = runProgram("widget-host", args, {"LD_DEBUG=files"});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.err;
}

// The libraries among `names` that a loader log shows mapped.
std::vector<std::string> librariesIn(const std::string& log, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const std::string& library : names) {
    if (log.find("file=" + library) != std::string::npos) found.push_back(library);
  }
  return found;
}

std::vector<std::string> loadedLibraries(const std::vector<std::string>& args,
                                         const std::vector<std::string>& names) {
  return librariesIn(loaderLog(args), names);
}

// The transfer libraries (curl and the TLS, HTTP/2, Kerberos, LDAP and SSH stacks behind it) are loaded only
// by a request that reads an http(s) cover.
TEST_F(ProgramLibraries, TransferLibrariesLoadOnlyForAnHttpCover) {
  testing_support::HttpServer server;
  server.route("/cover.png", testing_support::HttpResponse::ok("not a picture", "image/png"));
  const auto store = (dir_ / "store.sqlite3").string();
  const auto withCover = [&](const std::string& url) {
    return write("cover.json", R"({"book_id":"b","book_title":"T","book_image_url_string":")" + url +
                                   R"(","did_hit_streak_today":true,"current_streak":3})");
  };
  const std::vector<std::string> transfers{"libcurl",        "libssl",  "libcrypto", "libnghttp2",
                                           "libgssapi_krb5", "libldap", "libssh2",   "librtmp"};
  const std::string png = (dir_ / "out.png").string();
  const std::vector<std::vector<std::string>> withoutTransfers{
      {"list"},
      {"timeline", "--store", store},
      {"render", "DayStreakWidget", "--family", "small", "--store", store, "--out", png},
      {"render", "FinishLessonActivityAttributes", "--attributes", attributes_, "--state", state_, "--out",
       png},
      {"render", "FinishLessonActivityAttributes", "--attributes",
       withCover("file://" + (dir_ / "missing.png").string()), "--state", state_, "--out", png},
  };
  for (const auto& args : withoutTransfers) {
    EXPECT_EQ(loadedLibraries(args, transfers), std::vector<std::string>{}) << args[0] << " " << args.back();
  }
  const auto http = loadedLibraries({"render", "FinishLessonActivityAttributes", "--attributes",
                                     withCover(server.url("/cover.png")), "--state", state_, "--out", png},
                                    transfers);
  EXPECT_NE(std::find(http.begin(), http.end(), "libcurl"), http.end());
  EXPECT_EQ(server.hits("/cover.png"), 1);
}

// Cairo, Pango and the font stack behind them are loaded only by a command that draws or measures text: the
// timeline requests, which the system starts cold most often, map none of them. They come as shared
// libraries, or linked into the drawing program (release preset); either way only that program has them.
TEST_F(ProgramLibraries, DrawingLibrariesLoadOnlyForACommandThatDraws) {
  const auto store = (dir_ / "store.sqlite3").string();
  const std::vector<std::string> drawing{"libcairo", "libpango", "libfontconfig", "libfreetype",
                                         "libharfbuzz"};
  // The loader names the program that needs each library it maps.
  const auto ranDrawingProgram = [](const std::string& log) {
    return log.find("/widget-host-draw [0]") != std::string::npos;
  };
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list"},
           {"timeline", "--store", store},
           {"snapshot", "--store", store},
           {"placeholder"},
           {"week", "--store", store},
       }) {
    const std::string log = loaderLog(args);
    EXPECT_EQ(librariesIn(log, drawing), std::vector<std::string>{}) << args[0];
    EXPECT_FALSE(ranDrawingProgram(log)) << args[0];
  }
  // A render runs the drawing program, and neither the render service's HTTP server with the TLS stack behind
  // it nor Pango's Cairo binding, which would bring the shared Cairo and its X11 libraries with it.
  const std::string png = (dir_ / "out.png").string();
  const std::vector<std::string> render{"render", "DayStreakWidget", "--family", "small", "--store",
                                        store,    "--out",           png};
  const std::string log = loaderLog(render);
  EXPECT_TRUE(ranDrawingProgram(log));
  const auto shared = librariesIn(log, drawing);
  EXPECT_TRUE(shared == drawing || shared.empty()) << "only some of the drawing libraries are shared";
  EXPECT_EQ(librariesIn(log, {"libmicrohttpd", "libgnutls", "libpangocairo"}), std::vector<std::string>{});
  // Linked statically (release), the drawing program maps the C library's parts only: no parser brings the
  // shared C++ runtime in beside the program's own.
  if (shared.empty()) {
    EXPECT_EQ(librariesIn(log, {"libstdc++", "libgcc_s", "libsimdjson", "liburiparser"}),
              std::vector<std::string>{});
  }
}

}  // namespace
