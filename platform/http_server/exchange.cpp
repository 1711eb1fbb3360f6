/*
 * Settles which caller's answer a request gets, holding the exchange's mutex throughout.
 */
#include "platform/http_server/exchange.h"

#include <microhttpd.h>

namespace platform::http_server {

bool complete(Exchange& exchange, Response response, const std::function<void()>& counted) {
  std::lock_guard lock(exchange.mutex);
  if (exchange.answer) return false;
  exchange.answer = std::move(response);
  // Runs with the mutex held, so the callback must not lock this exchange again.
  if (counted) counted();
  if (exchange.suspended) {
    exchange.suspended = false;
    MHD_resume_connection(exchange.connection);
  }
  return true;
}

}  // namespace platform::http_server
