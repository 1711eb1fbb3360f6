/*
 * Records notifications in memory and passes those that ask for it through an outside service
 * process first. deliver appends each one and queues the position of those needing the service;
 * the worker thread in run takes a position, runs the service without the lock and writes the
 * result back there. mutex_ guards the list and the queue, and changed_ wakes the worker.
 * Positions stay valid because entries are only appended. Readers get copies made under the lock.
 */
#include "platform/apns_gateway/notification_delivery.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>

extern char** environ;

namespace platform::apns_gateway {
namespace {

// Only the integer 1 counts: true, 1.0 and "1" do not.
bool hasMutableContent(const Json& payload) {
  const auto aps = payload.find("aps");
  if (aps == payload.end() || !aps->is_object()) return false;
  const auto flag = aps->find("mutable-content");
  return flag != aps->end() && flag->is_number_integer() && flag->get<long long>() == 1;
}

// The service's standard output, or none when it could not be started or ended badly.
std::optional<std::string> runWithInput(const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2];
  // Close-on-exec keeps the pipe ends out of the child except for the two copies dup2 makes, which
  // lack the flag. A child holding in[1] itself would never see its input end.
  if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The pointers lead into `args`, which has to outlive the spawn. posix_spawn does not search
  // PATH, so the first argument must be a path.
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent's copies of the child's ends are closed next: while it held out[1], the read loop
  // below would never reach end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  std::optional<std::string> output;
  if (spawned == 0) {
    // A payload is at most 5120 bytes: the pipe takes it whole before the service reads anything.
    [[maybe_unused]] const ssize_t written = write(in[1], input.data(), input.size());
    ::close(in[1]);
    std::string text;
    char buffer[4096];
    // Read to the end before waiting: a service with more output than the pipe holds would block
    // on writing while the parent blocked in waitpid.
    for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) != 0;) {
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output from a service that exited non-zero or was killed by a signal is dropped. Empty
    // output with exit 0 is still a string, not none.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) output = std::move(text);
  } else {
    ::close(in[1]);
  }
  ::close(out[0]);
  return output;
}

}  // namespace

// The thread starts here and uses the other members at once, so worker_ has to be declared after
// all that run touches.
NotificationDelivery::NotificationDelivery(DeliverySettings settings, AttachmentFolder attachments)
    : settings_(std::move(settings)), attachments_(std::move(attachments)), worker_([this] { run(); }) {}

// The flag is set under the lock so the worker cannot miss it between testing and sleeping. The
// join waits for a service run in progress; entries still queued are left undone.
NotificationDelivery::~NotificationDelivery() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void NotificationDelivery::deliver(const std::string& token, const std::string& apnsId,
                                   const std::string& payload) {
  Notification notification;
  notification.token = token;
  notification.apnsId = apnsId;
  notification.payload = payload;
  // Parsed before taking the lock, so that readers and the worker are not held up.
  auto json = parseJson(payload);
  notification.mutableContent = json && json->is_object() && hasMutableContent(*json);
  std::lock_guard lock(mutex_);
  // The cap spans all tokens. Beyond it the new notification is only counted and the older ones
  // stay.
  if (notifications_.size() >= settings_.maxKept) {
    ++forgotten_;
    return;
  }
  if (!notification.mutableContent) {
    notification.state = "delivered";
    // A payload that is not JSON is kept as a JSON string of its text.
    notification.delivered = json ? std::move(*json) : Json(payload);
  } else if (waiting_.size() >= settings_.maxWaiting) {
    notification.state = "failed";
    notification.delivered = Json(nullptr);
  } else {
    // The size before the push_back below is the position this entry will take: with 3 kept, it is
    // 3. The lock covers both steps, so the worker cannot see the position before the entry
    // exists.
    waiting_.push_back(notifications_.size());
  }
  notifications_.push_back(std::move(notification));
  changed_.notify_all();
}

Json NotificationDelivery::notificationsOf(const std::string& token, const std::string& routePrefix) const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const Notification& notification : notifications_) {
    if (notification.token != token) continue;
    // Counts within this token only: with entries for A, B, A, those of A get 0 and 1.
    // attachmentOf has to count the same way for the href to lead back.
    const std::string index = std::to_string(list.size());
    Json attachments = notification.unreadable;
    for (const KeptAttachment& kept : notification.kept) {
      attachments.push_back({{"identifier", kept.identifier},
                             {"type", kept.type},
                             {"contentType", kept.contentType},
                             {"bytes", kept.bytes},
                             {"sha256", kept.sha256},
                             {"href", routePrefix + "/" + index + "/attachments/" + kept.identifier}});
    }
    list.push_back({{"index", list.size()},
                    {"apnsId", notification.apnsId},
                    {"mutableContent", notification.mutableContent},
                    {"state", notification.state},
                    {"delivered", notification.delivered},
                    {"attachments", std::move(attachments)}});
  }
  return list;
}

std::optional<KeptAttachment> NotificationDelivery::attachmentOf(const std::string& token, std::size_t index,
                                                                 const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  std::size_t seen = 0;
  for (const Notification& notification : notifications_) {
    // The counter moves only when the token matches, as the right side of || is skipped otherwise.
    // For index 1 in A, B, A it passes the first A and stops at the second.
    if (notification.token != token || seen++ != index) continue;
    for (const KeptAttachment& kept : notification.kept) {
      if (kept.identifier == identifier) return kept;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Called without the lock, so it must not touch the list or the queue.
Json NotificationDelivery::runService(const std::string& payload, std::string& state) const {
  char limit[32];
  // %g drops trailing zeros: 30.0 becomes "30" and 2.5 stays "2.5".
  std::snprintf(limit, sizeof limit, "%g", settings_.timeLimitSeconds);
  const std::vector<std::string> args = {
      settings_.servicePath,       "deliver", "-", "--time-limit", limit, "--attachments-dir",
      attachments_.path().string()};
  const auto output = runWithInput(args, payload);
  // No output and output that is not JSON end alike: "failed" with a null result.
  auto json = output ? parseJson(*output) : Result<Json, std::string>(Failure{std::string("no output")});
  state = json ? "delivered" : "failed";
  return json ? std::move(*json) : Json(nullptr);
}

void NotificationDelivery::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    const std::size_t index = waiting_.front();
    waiting_.pop_front();
    // Copied, as deliver may append while the lock is released and a reference into the list might
    // not survive that.
    const std::string payload = notifications_[index].payload;
    lock.unlock();
    std::string state;
    Json delivered = runService(payload, state);
    // Described now, as delivered: a later read hands out these bytes or none.
    std::vector<KeptAttachment> kept;
    Json unreadable = Json::array();
    // A failed run gives null, which takes the end() branch and so lists no attachments.
    const auto listed = delivered.is_object() ? delivered.find("attachments") : delivered.end();
    if (listed != delivered.end() && listed->is_array()) {
      for (const Json& attachment : *listed) {
        auto described = attachments_.keep(attachment);
        if (described) {
          kept.push_back(std::move(described).value());
        } else {
          // An attachment that cannot be kept does not fail the notification; it is listed with
          // its error, and with a null identifier when it has none.
          const auto identifier = attachment.is_object() ? attachment.find("identifier") : attachment.end();
          unreadable.push_back({{"identifier", identifier != attachment.end() ? *identifier : Json(nullptr)},
                                {"error", described.error()}});
        }
      }
    }
    // All four fields change under one lock, so a reader sees the entry either before the run or
    // complete.
    lock.lock();
    notifications_[index].state = state;
    notifications_[index].delivered = std::move(delivered);
    notifications_[index].kept = std::move(kept);
    notifications_[index].unreadable = std::move(unreadable);
  }
}

}  // namespace platform::apns_gateway
