#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"

#include <cstdint>

namespace Integration {

// What happens to the user folder, posted on the platform's queue; no fields besides the code.
class PlatformMessage : public Core::Message {
public:
    static constexpr std::uint8_t kType = 7;
    enum Code : std::uint8_t {
        kUserFolderMounting = 0,
        kUserFolderUnmounted = 1,
        kUserFolderMounted = 2,
        kUserFolderUnmounting = 3,
    };

    static constexpr Core::MessageId idOf(Code code) { return Core::MessageId(kType, code); }

    explicit PlatformMessage(Code code) : Core::Message(idOf(code)) {}
};

} // namespace Integration
