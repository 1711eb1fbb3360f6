/*
 * Turns the text of a remote notification into a request, and notification content back into JSON
 * text. requestFromPayload checks the size, then the JSON shape, then each field it reads, and
 * returns at the first problem, so no half-filled request comes out. The fields go into mutable
 * content that is copied into the request at the end. On the way out, deliveredContentText lays
 * out the object that notificationContentJson builds.
 */
#include "platform/notifications/apns_payload.h"

#include "platform/foundation/json.h"
#include "platform/foundation/uuid.h"

namespace platform::notifications {
namespace {

// Reads an optional text field; false when present with another type.
bool readText(const Json& object, const char* key, std::string& out) {
  // An absent key leaves `out` as it was, so callers keep their empty default; a JSON null is
  // present but not a string, so it fails.
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::string oversizedPayloadError() {
  return "payload exceeds " + std::to_string(kMaxPayloadBytes) +
         " bytes, the most a remote notification carries";
}

Result<NotificationRequest, std::string> requestFromPayload(std::string_view text) {
  // Checked before parsing, so oversized text never reaches the parser: 4096 bytes pass, 4097 are
  // refused.
  if (text.size() > kMaxPayloadBytes) {
    return Failure{oversizedPayloadError()};
  }
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return Failure{"not a JSON object"};
  const Json& payload = *parsed;
  auto aps = payload.find("aps");
  if (aps == payload.end() || !aps->is_object())
    return Failure{"not a notification payload: no \"aps\" dictionary"};

  auto content = std::make_shared<MutableNotificationContent>();
  std::string title, subtitle, body, threadId, category;
  if (auto alert = aps->find("alert"); alert != aps->end()) {
    // A bare string is the body alone: an alert of "Hi" gives the body Hi and leaves title and
    // subtitle empty.
    if (alert->is_string()) {
      body = alert->get<std::string>();
    } else if (!alert->is_object() || !readText(*alert, "title", title) ||
               !readText(*alert, "subtitle", subtitle) || !readText(*alert, "body", body)) {
      return Failure{
          "not a notification payload: \"aps\" → \"alert\" must be a text or a dictionary of texts"};
    }
  }
  if (auto badge = aps->find("badge"); badge != aps->end()) {
    auto value = jsonInt64(*badge);
    if (!value) return Failure{"not a notification payload: \"aps\" → \"badge\" must be an integer"};
    content->setBadge(*value);
  }
  if (auto sound = aps->find("sound"); sound != aps->end()) {
    if (sound->is_string()) {
      content->setSound(sound->get<std::string>());
    } else if (sound->is_object() && sound->contains("name") && (*sound)["name"].is_string()) {
      // Only the name is used; the dictionary's other members survive in the user info set below.
      content->setSound((*sound)["name"].get<std::string>());
    } else {
      return Failure{
          "not a notification payload: \"aps\" → \"sound\" must be a text or a dictionary with a name"};
    }
  }
  if (!readText(*aps, "thread-id", threadId) || !readText(*aps, "category", category)) {
    return Failure{"not a notification payload: \"thread-id\" and \"category\" must be texts"};
  }
  content->setTitle(std::move(title));
  content->setSubtitle(std::move(subtitle));
  content->setBody(std::move(body));
  content->setThreadIdentifier(std::move(threadId));
  content->setCategoryIdentifier(std::move(category));
  content->setUserInfo(payload);
  // The identifier is new on each call, so the same payload read twice makes two distinct
  // requests.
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
