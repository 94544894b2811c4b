#pragma once
#include "platform/net/lobby/LobbyChannel.h"

#include <optional>
#include <string>

namespace net::lobby2 {

// The service's long-term key pair kept in a file of its own: the secret key as 64 hexadecimal
// digits and a line end. A file that is not there is made with a new pair, readable by its owner
// only. None, with the reason, when the file cannot be read or made, or holds anything else.
struct KeyFileResult {
    std::optional<KeyPair> keys;
    bool created = false;
    std::string error;
};
KeyFileResult loadOrCreateKeyFile(const std::string& path);

} // namespace net::lobby2
