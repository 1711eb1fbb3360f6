#pragma once

// The gateway's own certificate authority, for a gateway started without --cert and --key: on first start
// it makes a CA (key and certificate) and a server certificate signed by it for the address it listens on,
// in a state folder of the user's alone; later starts reuse them, so a client told once to trust the CA
// goes on trusting the gateway. The server certificate is made again, by the same CA, when it no longer
// names the address or is close to its end. Certificates are dated by the system clock, which clients
// check them against, whatever --now says.

#include <filesystem>
#include <string>

#include "platform/foundation/result.h"

namespace platform::apns_gateway {

struct LocalCredentials {
  std::filesystem::path authority;    // the CA's certificate (PEM): what a client trusts
  std::filesystem::path certificate;  // the server's certificate chain (PEM)
  std::filesystem::path key;          // its private key (PEM)
  bool madeAuthority = false;         // made by this start rather than reused
};

// The credentials in `folder` for a server at `host` (an IP address or a name; the certificate names it,
// 127.0.0.1, ::1 and localhost), made where missing. The folder is created 0700 and refused when it or the
// folder above it is not the user's own; keys are written 0600 and refused when anyone else may read them.
Result<LocalCredentials, std::string> localCredentials(const std::filesystem::path& folder,
                                                       const std::string& host);

}  // namespace platform::apns_gateway
