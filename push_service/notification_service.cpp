#include "push_service/notification_service.h"

#include "platform/foundation/debug_log.h"
#include "platform/foundation/json.h"
#include "platform/notifications/file_manager.h"
#include "platform/notifications/notification_attachment.h"

namespace push_service {
namespace {

using platform::debugLog;
using platform::Json;
using platform::URL;
using namespace platform::notifications;

// Longest "type" accepted: file-name extensions of media are three or four characters.
constexpr size_t kMaxTypeLength = 10;

// The text at `key` of a JSON dictionary, or null when missing or of another kind.
const Json* member(const Json& dictionary, const char* key) {
  if (!dictionary.is_object()) return nullptr;
  auto it = dictionary.find(key);
  return it == dictionary.end() ? nullptr : &*it;
}

// The payload comes from a remote server and "type" is appended to a file path: only a plain extension of
// ASCII letters and digits may pass, so no separator, "..", NUL or other character can change where the file
// goes.
bool isPlainExtension(const std::string& type) {
  if (type.empty() || type.size() > kMaxTypeLength) return false;
  for (unsigned char c : type) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string quoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::shared_ptr<MutableNotificationContent> NotificationService::bestAttemptContent() const {
  return current_ ? current_->bestAttemptContent : nullptr;
}
ContentHandler NotificationService::contentHandler() const {
  return current_ ? current_->contentHandler : nullptr;
}
std::shared_ptr<MutableNotificationContent> NotificationService::originalContent() const {
  return current_ ? current_->originalContent : nullptr;
}

void NotificationService::didReceiveNotificationRequest(const NotificationRequest& request,
                                                        ContentHandler handler) {
  // Steps 1 to 3: the handler and two separate copies of the content, replacing the previous request's.
  auto state = std::make_shared<RequestState>();
  state->contentHandler = std::move(handler);
  if (request.content) {
    state->bestAttemptContent = request.content->mutableCopy();
    state->originalContent = request.content->mutableCopy();
  }
  current_ = state;

  const Json userInfo = request.content ? request.content->userInfo() : Json::object();
  const Json* ab = member(userInfo, "ab");
  if (!ab || !ab->is_object()) {
    debugLog("No \"ab\" dictionary in the payload, displaying content unaltered.");
    return deliverUnalteredContent(*state);
  }
  const Json* att = member(*ab, "att");
  if (!att || !att->is_object()) {
    debugLog("No \"ab\" → \"att\" dictionary in the payload, displaying content unaltered.");
    return deliverUnalteredContent(*state);
  }
  const Json* urlText = member(*att, "url");
  if (!urlText || !urlText->is_string()) {
    debugLog("No \"url\" text in the attachment descriptor, displaying content unaltered.");
    return deliverUnalteredContent(*state);
  }
  const std::optional<URL> url = URL::fromString(urlText->get<std::string>());
  if (!url) {
    debugLog("Cannot parse " + urlText->get<std::string>() + " to URL.");
    return deliverUnalteredContent(*state);
  }
  if (url->scheme() != "http" && url->scheme() != "https") {
    debugLog("Refusing to fetch " + url->absoluteString() +
             ": only http and https are downloaded, displaying "
             "content unaltered.");
    return deliverUnalteredContent(*state);
  }
  // "type" is read only after a good url, so a missing "type" shows only then.
  const Json* type = member(*att, "type");
  if (!type || !type->is_string()) {
    debugLog("No \"type\" text in the attachment descriptor, displaying content unaltered.");
    return deliverUnalteredContent(*state);
  }
  const std::string typeText = type->get<std::string>();
  if (!isPlainExtension(typeText)) {
    debugLog("Refusing attachment type " + quoted(typeText) +
             ": not a plain file-name extension, displaying "
             "content unaltered.");
    return deliverUnalteredContent(*state);
  }
  const std::string extensionText = "." + typeText;

  URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration();
  // No file above the platform's limit for its type can become an attachment: stop such a body early instead
  // of filling the disk. An extension of no known type gets the largest limit; the attachment check refuses
  // it.
  configuration.maximumDownloadBytes = NotificationAttachment::maximumFileSize(typeText).value_or(
      NotificationAttachment::largestAcceptedFileSize());
  auto session = URLSession::sessionWithConfiguration(configuration);
  // The completion keeps the service, the extension text and this request's own state until it has run.
  auto self = std::static_pointer_cast<const NotificationService>(shared_from_this());
  auto task = session->downloadTaskWithURL(
      *url, [self, state, extensionText](std::optional<URL> location, std::optional<URLResponse>,
                                         std::optional<DownloadError> error) {
        self->handleDownloadCompletion(*state, extensionText, location, error);
      });
  task->resume();
}

void NotificationService::serviceExtensionTimeWillExpire() {
  if (!current_) return;
  debugLog("Time will expire, displaying content unaltered.");
  deliverUnalteredContent(*current_);
}

void NotificationService::deliverUnalteredContent(const RequestState& state) {
  if (state.contentHandler && state.originalContent) state.contentHandler(state.originalContent);
}

void NotificationService::handleDownloadCompletion(const RequestState& state,
                                                   const std::string& extensionText,
                                                   const std::optional<URL>& location,
                                                   const std::optional<DownloadError>& error) const {
  if (!location || error) {
    debugLog("Error fetching attachment, displaying content unaltered: " +
             (error ? error->description : std::string("no file")));
    return deliverUnalteredContent(state);
  }
  // The destination lies beside the temporary file: its whole name followed by the extension.
  const URL destination = URL::fileURLWithPath(location->path() + extensionText);
  if (auto moveError = FileManager::defaultManager().moveItem(*location, destination)) {
    debugLog("Error moving attachment, displaying content unaltered: " + moveError->description);
    return deliverUnalteredContent(state);
  }
  auto attachment = NotificationAttachment::attachmentWithIdentifier("", destination);
  if (!attachment) {
    const NotificationError& refused = attachment.error();
    debugLog("Error creating attachment, displaying content unaltered: " + refused.description + " (" +
             NotificationError::kDomain + " " + std::to_string(static_cast<int>(refused.code)) + ")");
    return deliverUnalteredContent(state);
  }
  if (!state.bestAttemptContent) return deliverUnalteredContent(state);
  state.bestAttemptContent->setAttachments({*attachment});
  if (state.contentHandler) state.contentHandler(state.bestAttemptContent);
}

}  // namespace push_service
