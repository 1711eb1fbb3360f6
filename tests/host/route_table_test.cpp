// The render service's route table over this app's bundle: which row a path is, what it captured, and what
// the server reads of it before the body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/widget_host.h"
#include "render_service/routes.h"
#include "widget_bundle/finish_lesson_activity_bundle.h"

namespace render_service {
namespace {

const std::vector<platform::widgets::WidgetConfiguration>& bundle() {
  static const auto widgets = platform::host::WidgetBundleMain<widget_bundle::FinishLessonActivityBundle>();
  return widgets;
}

TEST(RouteTableTest, APathIsOneRowWithTheKindItNamesOrNoRoute) {
  struct Case {
    std::string path;
    std::string row;  // the row's pattern; empty: no route
    std::string label, format, kind;
  };
  const std::string w = "/v1/widgets/DayStreakWidget", a = "/v1/activities/FinishLessonActivityAttributes";
  const std::string activityKind = "FinishLessonActivityAttributes";
  const Case cases[] = {
      {"/healthz", "/healthz", "/healthz", "", ""},
      {"/metrics", "/metrics", "/metrics", "", ""},
      {"/v1/preview", "/v1/preview", "/v1/preview", "", ""},
      {w + "/timeline", "/v1/widgets/{widget}/timeline", w + "/timeline", "", "DayStreakWidget"},
      {w + "/render", "/v1/widgets/{widget}/render{.format}", w + "/render", "", "DayStreakWidget"},
      {w + "/render.svg", "/v1/widgets/{widget}/render{.format}", w + "/render", "svg", "DayStreakWidget"},
      {a + "/render.pdf", "/v1/activities/{activity}/render{.format}", a + "/render", "pdf", activityKind},
      {a + "/pushes/validate", "/v1/activities/{activity}/pushes/validate", a + "/pushes/validate", "",
       activityKind},
      {a + "/pushes/replay", "/v1/activities/{activity}/pushes/replay", a + "/pushes/replay", "",
       activityKind},
      // No route: another spelling of a route, a format that is not a picture's, a kind of the other sort.
      {"/healthz/", "", "", "", ""},
      {"//healthz", "", "", "", ""},
      {"xv1/preview", "", "", "", ""},
      {"", "", "", "", ""},
      {"/", "", "", "", ""},
      {w + "/timeline.png", "", "", "", ""},
      {w + "/render.layout", "", "", "", ""},
      {w + "/render.", "", "", "", ""},
      {w + "/render.PNG", "", "", "", ""},
      {w + "/render/", "", "", "", ""},
      {w + "/renders.png", "", "", "", ""},
      {a + "/timeline", "", "", "", ""},
      {a + "/pushes/other", "", "", "", ""},
      {"/v1/widgets/" + activityKind + "/render", "", "", "", ""},
      {"/v1/activities/DayStreakWidget/render", "", "", "", ""},
      {"/v1/activities/DayStreakWidget/pushes/validate", "", "", "", ""},
      {"/v1/widgets/{widget}/render", "", "", "", ""},
      {"/v1/widgets/NoSuchWidget/render", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const auto route = routeOf(c.path, bundle());
    ASSERT_EQ(route.has_value(), !c.row.empty()) << c.path;
    if (!route) continue;
    EXPECT_EQ(route->row->path, c.row) << c.path;
    EXPECT_EQ(route->label, c.label) << c.path;
    EXPECT_EQ(route->format, c.format) << c.path;
    EXPECT_EQ(route->widget ? route->widget->kind() : "", c.kind) << c.path;
  }
}

TEST(RouteTableTest, TheServerReadsEachRowsLabelCapAndThread) {
  struct Case {
    std::string path, label;
    std::size_t maxBodyBytes;
    bool onWorker;
  };
  const Case cases[] = {
      // A small body is read on the network thread: a wrong method gets its 405 and no route its 404.
      {"/healthz", "/healthz", 4096, false},
      {"/metrics", "/metrics", 4096, false},
      {"/nowhere", "other", 4096, false},
      // Ten years of streak days; a Live Activity's data; a push file.
      {"/v1/widgets/DayStreakWidget/timeline", "/v1/widgets/DayStreakWidget/timeline", 262144, true},
      {"/v1/widgets/DayStreakWidget/render.png", "/v1/widgets/DayStreakWidget/render", 262144, true},
      {"/v1/activities/FinishLessonActivityAttributes/render",
       "/v1/activities/FinishLessonActivityAttributes/render", 4096, true},
      {"/v1/activities/FinishLessonActivityAttributes/pushes/replay",
       "/v1/activities/FinishLessonActivityAttributes/pushes/replay", 65536, true},
      {"/v1/preview", "/v1/preview", 262144, true},
  };
  for (const Case& c : cases) {
    const platform::http_server::RouteInfo info = routeInfoOf(routeOf(c.path, bundle()));
    EXPECT_EQ(info.label, c.label) << c.path;
    EXPECT_EQ(info.maxBodyBytes, c.maxBodyBytes) << c.path;
    EXPECT_EQ(info.onWorker, c.onWorker) << c.path;
  }
}

}  // namespace
}  // namespace render_service
