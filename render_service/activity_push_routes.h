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

namespace platform::host {

// The answers of the push routes for the Live Activity `widget`, its query checked (routes.cpp).
http::Response answerActivityPushValidation(const widgets::WidgetConfiguration& widget,
                                            const http::Request& request);
http::Response answerActivityPushReplay(const widgets::WidgetConfiguration& widget,
                                        const http::Request& request);

}  // namespace platform::host
