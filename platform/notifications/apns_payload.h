#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/apns_limits.h"
#include "platform/foundation/json_fwd.h"
#include "platform/foundation/result.h"
#include "platform/notifications/notification_content.h"

namespace platform::notifications {

// The line that refuses a payload of more than kApnsMaxPayloadBytes (apns_limits.h), the largest
// remote-notification payload the push service accepts.
std::string oversizedPayloadError();

// The request that the system makes from a remote notification's payload (the JSON of a simulator push file):
// the alert from "aps" gives title, subtitle and body, "aps" also gives badge, sound, thread and category,
// and the whole payload becomes the user info. As on the phone, a field of another type (a text badge, a
// number as thread, a sound dictionary without a name, an alert member that is not text) is read as missing,
// never a reason to refuse. Only a text that is not a payload at all (over kApnsMaxPayloadBytes, not a JSON
// object, no "aps" dictionary) gives one line saying why.
Result<NotificationRequest, std::string> requestFromPayload(std::string_view text);

// The content as JSON: title, subtitle, body, badge and sound when set, thread and category identifiers, user
// info and the attachments (identifier, file url, type).
Json notificationContentJson(const NotificationContent& content);

// The content as the service extension prints it: notificationContentJson with one member per line and each
// value in compact JSON, so that the text grows with the payload, not with how deeply the payload nests
// (2,000 levels indented would be megabytes).
std::string deliveredContentText(const NotificationContent& content);

}  // namespace platform::notifications
