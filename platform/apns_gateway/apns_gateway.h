#pragma once

// The gateway between a backend's APNs client and the phones of the devices file: it answers each provider
// request as APNs does, hands a liveactivity push to the phone's own checks (APNs answers 200 to a payload
// the phone then drops, and so does the gateway) and keeps what happened for the inspection API.

#include <cstdint>
#include <map>
#include <string>

#include "platform/apns_gateway/device_registry.h"
#include "platform/apns_gateway/h2_server.h"
#include "platform/apns_gateway/notification_delivery.h"
#include "platform/apns_gateway/provider_tokens.h"
#include "platform/apns_gateway/push_log.h"
#include "platform/foundation/device.h"
#include "platform/host/drawing.h"
#include "platform/http_server/http_server.h"
#include "platform/widgets/widget.h"

namespace platform::apns_gateway {

// Pushes kept for inspection; past it the oldest are forgotten.
inline constexpr std::size_t kKeptPushes = 100'000;

// The clock, zone, locale and languages of a device of the file: the process's, with the device's own
// zone, locale and languages where the file gives them. Refused for a zone or locale no device has.
Result<DeviceSettings, host::Refusal> settingsOf(const RegisteredDevice& device);

class ApnsGateway {
 public:
  // `activity` is the bundle's Live Activity whose checks a liveactivity push goes through.
  // The notification service keeps the attachments of the alerts it delivers in `attachments`.
  ApnsGateway(DeviceRegistry devices, ProviderKeys keys, const widgets::WidgetConfiguration& activity,
              DeliverySettings delivery, AttachmentFolder attachments);

  // The answer to one provider request, recorded. Called on the HTTP/2 server's thread alone, as is
  // `connectionClosed`.
  H2Response answer(const H2Request& request);
  void connectionClosed(std::uint64_t connection);
  // The inspection API: GET /v1/tokens/{token}/pushes, and for a Live Activity's token
  // /v1/tokens/{token}/activity?at=T (the replay of its delivered pushes at T),
  // /v1/tokens/{token}/activity.png?presentation=P&at=T (that moment drawn as `render` draws it) and
  // /v1/tokens/{token}/now.png?presentation=P (the moment of the gateway's clock, drawn), and for a device
  // token /v1/tokens/{token}/notifications (the alerts delivered, notification_delivery.h) and
  // /v1/tokens/{token}/notifications/{index}/attachments/{identifier} (an attachment's bytes).
  http_server::Response inspect(const http_server::Request& request) const;
  // Whether an inspection route draws or reads a file (and so belongs on a worker).
  static bool draws(std::string_view path);

 private:
  enum class Moment { described, drawn, drawnNow };
  http_server::Response activityMoment(const std::string& token, const http_server::Request& request,
                                       Moment moment) const;
  http_server::Response attachment(const std::string& token, std::string_view index,
                                   const std::string& id) const;

  DeviceRegistry devices_;
  ProviderKeys keys_;
  const widgets::WidgetConfiguration& activity_;
  PushLog log_{kKeptPushes};
  NotificationDelivery delivery_;
  // The provider token each open connection last took, and when it took it.
  struct TokenUse {
    std::string authorization;
    Date takenAt;
  };
  std::map<std::uint64_t, TokenUse> tokenUses_;
};

}  // namespace platform::apns_gateway
