#include "push_service/notification_service.h"

#include <filesystem>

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

// HTTP's first client-error status.
constexpr long kFirstErrorStatus = 400;

// "the server answered HTTP status 404 (text/html, 30 bytes)": why a downloaded file may not be media.
std::string servedNote(const std::optional<URLResponse>& response, const URL& file) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file.path(), ec);
  std::string note = "the server answered HTTP status " +
                     (response ? std::to_string(response->statusCode) : std::string("unknown")) + " (";
  note += response && !response->mimeType.empty() ? response->mimeType : "no Content-Type";
  if (!ec) note += ", " + std::to_string(bytes) + " bytes";
  return note + ")";
}

// The cap a refused body ran into, from the type's limit.
std::string sizeCapNote(const std::string& extensionText) {
  const std::string type = extensionText.substr(1);
  const auto cap = NotificationAttachment::maximumFileSize(type);
  if (!cap)
    return "; an attachment takes at most " +
           std::to_string(NotificationAttachment::largestAcceptedFileSize()) + " bytes";
  return "; a " + type + " attachment takes at most " + std::to_string(*cap) + " bytes";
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
  const std::optional<URL> url = URL::fromStringEncodingInvalidCharacters(urlText->get<std::string>());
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
      *url, [self, state, extensionText](std::optional<URL> location, std::optional<URLResponse> response,
                                         std::optional<DownloadError> error) {
        self->handleDownloadCompletion(*state, extensionText, location, response, error);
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
                                                   const std::optional<URLResponse>& response,
                                                   const std::optional<DownloadError>& error) const {
  if (!location || error) {
    std::string why = error ? error->description : std::string("no file");
    if (error && error->code == DownloadError::dataLengthExceedsMaximum) why += sizeCapNote(extensionText);
    debugLog("Error fetching attachment, displaying content unaltered: " + why);
    return deliverUnalteredContent(state);
  }
  // What the server sent, for the log only: as on the platform, the status never decides (a 404 whose body
  // is a good image is attached), but it is most often why the file is refused.
  const std::string served = servedNote(response, *location);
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
             NotificationError::kDomain + " " + std::to_string(static_cast<int>(refused.code)) + "); " +
             served);
    return deliverUnalteredContent(state);
  }
  if (!state.bestAttemptContent) return deliverUnalteredContent(state);
  if (response && response->statusCode >= kFirstErrorStatus) debugLog("Attached, although " + served);
  state.bestAttemptContent->setAttachments({*attachment});
  if (state.contentHandler) state.contentHandler(state.bestAttemptContent);
}

}  // namespace push_service
