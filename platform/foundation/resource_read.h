#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/result.h"
#include "platform/foundation/url.h"

namespace platform {

// Bounds on one whole-resource read; a read that would pass either of them fails.
struct ResourceReadLimits {
  double timeoutSeconds = 10;  // wall time for the whole read, connection and redirects included
  std::uint64_t maxBytes = 20 * 1024 * 1024;  // largest resource accepted
  // Asked for each server address ("192.0.2.7:443") before a direct connection to it opens, whatever name
  // led there: a reason (that it did not answer in time before) fails the read as a timeout, empty lets it be
  // tried. A cache of failures gives it, so that many names of one dead address are waited for once.
  std::function<std::string(const std::string& address)> addressRefusal;
};

// Why a read gave no bytes: the kind (for a log's field) and one line.
struct ResourceReadError {
  enum class Kind {
    addressPolicy,
    certificate,
    tls,
    insecureRedirect,
    tooLarge,
    timedOut,
    httpStatus,
    unsupported,
    transfer,
    file
  };
  Kind kind = Kind::transfer;
  std::string description;
  // The server address ("192.0.2.7:443") the transfer was connected or connecting to when it failed; empty
  // when none was reached.
  std::string address;

  // "certificate: the certificate lacks ...": the kind's name, then the line.
  std::string reason() const;
};

// `Data(contentsOf:)` with bounds: the bytes of a local file (file:// URL, a regular file only) or an
// http/https resource, or one line saying why there are none. Any other scheme, also after a redirect,
// fails, and so does a redirect from https to http; an http status of 400 or above fails; https follows the
// platform's TLS rules (tls_rules.h). Blocks for at most the timeout. The process's remote access policy
// (network_address.h) decides which files and servers may be read, and which roots are trusted beside the
// system's.
Result<Data, ResourceReadError> readWholeResource(const URL& url, const ResourceReadLimits& limits);

}  // namespace platform
