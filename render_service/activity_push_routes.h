#pragma once

// The render service's Live Activity push routes, answered through the same steps as
// `widget-host activity-push` (activity_push_steps.h), so the same inputs give the same bytes:
//
//   POST /v1/activities/KIND/pushes/validate  ?topic=&push-type=: the body is one payload; the verdict
//   POST /v1/activities/KIND/pushes/replay    ?at=T[&at=T...]: the body is a JSON array of payloads; the
//                                             replay's JSON, or with presentation= or format= the one moment
//                                             drawn (204 when nothing is shown then)

#include <string_view>

#include "platform/http_server/http_server.h"
#include "platform/widgets/widget.h"

namespace render_service {

// Answers a push route for the Live Activity `widget`; `action` is "validate" or "replay".
platform::http_server::Response answerActivityPushes(const platform::widgets::WidgetConfiguration& widget,
                                                     std::string_view action,
                                                     const platform::http_server::Request& request);

}  // namespace render_service
