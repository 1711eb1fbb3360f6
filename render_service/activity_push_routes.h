#pragma once

// The render service's Live Activity push routes, answered through the same steps as
// `widget-host activity-push` (activity_push_steps.h), so the same inputs give the same bytes:
//
//   POST /v1/activities/KIND/pushes/validate  ?topic=&push-type=: the body is one payload; the verdict
//   POST /v1/activities/KIND/pushes/replay    ?at=T[&at=T...]: the body is a JSON array of payloads; the
//                                             replay's JSON, or with presentation= or format= the one moment
//                                             drawn (204 when nothing is shown then)

#include "platform/http_server/http_server.h"
#include "platform/widgets/widget.h"

namespace render_service {

// The answers of the push routes for the Live Activity `widget`, its query checked (routes.cpp).
platform::http_server::Response answerActivityPushValidation(
    const platform::widgets::WidgetConfiguration& widget, const platform::http_server::Request& request);
platform::http_server::Response answerActivityPushReplay(const platform::widgets::WidgetConfiguration& widget,
                                                         const platform::http_server::Request& request);

}  // namespace render_service
