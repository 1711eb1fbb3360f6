#pragma once

#include <string>
#include <utility>

#include "platform/foundation/exit_status.h"
#include "platform/foundation/result.h"

namespace platform::host {

// Why an input was refused: one line for people, the input it names (a flag or parameter without its dashes,
// or a key of a JSON body; empty when no input is at fault) and the host's exit status. The command line
// says the line and ends with the status; the render service answers 400 naming the key.
struct Refusal {
  std::string message;
  std::string key;
  int status = kExitUsage;
};
inline Failure<Refusal> refused(std::string message, std::string key, int status = kExitUsage) {
  return Failure{Refusal{std::move(message), std::move(key), status}};
}

}  // namespace platform::host
