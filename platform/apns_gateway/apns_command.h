#pragma once

namespace platform::apns_gateway {

// Adds `apns` to the host's command line: a local APNs endpoint (apns_gateway.h) over HTTP/2 and TLS, with
// its inspection API over HTTP/1.1, until SIGTERM or SIGINT.
void addApnsCommand();

}  // namespace platform::apns_gateway
