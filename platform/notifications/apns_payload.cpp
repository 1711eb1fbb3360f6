#include "platform/notifications/apns_payload.h"

#include "platform/foundation/json.h"
#include "platform/foundation/uuid.h"

namespace platform::notifications {
namespace {

// The text at `key`, or none when it is missing or of another kind: the phone reads a field of the wrong
// type past, as if it were not there, and still shows the notification.
std::optional<std::string> textAt(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string oversizedPayloadError() {
  return "payload exceeds " + std::to_string(kApnsMaxPayloadBytes) +
         " bytes, the most a remote notification carries";
}

Result<NotificationRequest, std::string> requestFromPayload(std::string_view text) {
  if (text.size() > kApnsMaxPayloadBytes) {
    return Failure{oversizedPayloadError()};
  }
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return Failure{"not a JSON object"};
  const Json& payload = *parsed;
  auto aps = payload.find("aps");
  if (aps == payload.end() || !aps->is_object())
    return Failure{"not a notification payload: no \"aps\" dictionary"};

  // Past this point nothing refuses the payload: a field of another type than the platform reads is read
  // past, and the rest of the content still goes out.
  auto content = std::make_shared<MutableNotificationContent>();
  if (auto alert = aps->find("alert"); alert != aps->end()) {
    if (alert->is_string()) {
      content->setBody(alert->get<std::string>());
    } else if (alert->is_object()) {
      content->setTitle(textAt(*alert, "title").value_or(""));
      content->setSubtitle(textAt(*alert, "subtitle").value_or(""));
      content->setBody(textAt(*alert, "body").value_or(""));
    }
  }
  if (auto badge = aps->find("badge"); badge != aps->end()) {
    if (auto value = jsonInt64(*badge)) content->setBadge(*value);
  }
  if (auto sound = aps->find("sound"); sound != aps->end()) {
    // A critical sound is a dictionary; without a "name" text it names no sound this content can carry.
    std::optional<std::string> name = sound->is_string()
                                          ? std::optional(sound->get<std::string>())
                                          : (sound->is_object() ? textAt(*sound, "name") : std::nullopt);
    if (name) content->setSound(std::move(*name));
  }
  content->setThreadIdentifier(textAt(*aps, "thread-id").value_or(""));
  content->setCategoryIdentifier(textAt(*aps, "category").value_or(""));
  content->setUserInfo(payload);
  return NotificationRequest{randomUUIDString(), content->copy()};
}

Json notificationContentJson(const NotificationContent& content) {
  Json out = Json::object();
  out["title"] = content.title();
  out["subtitle"] = content.subtitle();
  out["body"] = content.body();
  if (content.badge()) out["badge"] = *content.badge();
  if (content.sound()) out["sound"] = *content.sound();
  out["threadIdentifier"] = content.threadIdentifier();
  out["categoryIdentifier"] = content.categoryIdentifier();
  out["userInfo"] = content.userInfo();
  Json attachments = Json::array();
  for (const auto& attachment : content.attachments()) {
    attachments.push_back({{"identifier", attachment.identifier()},
                           {"url", attachment.url().absoluteString()},
                           {"type", attachment.type()}});
  }
  out["attachments"] = std::move(attachments);
  return out;
}

std::string deliveredContentText(const NotificationContent& content) {
  // Kept in a named variable because items() refers to it throughout the loop; a temporary would
  // be gone before the first pass.
  const Json json = notificationContentJson(content);
  std::string text = "{";
  const char* separator = "\n";
  for (const auto& [key, value] : json.items()) {
    // The separator goes before each member, so two members come out with one comma between them
    // and none after the last.
    text += separator;
    text += "  " + Json(key).dump() + ": " + value.dump();
    separator = ",\n";
  }
  return text + "\n}";
}

}  // namespace platform::notifications
