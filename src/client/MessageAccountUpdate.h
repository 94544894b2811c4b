#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "core/WideString.h"

#include <cstdint>

namespace Client {

// What became of a lobby account request, on the client's message queue: the code and the user
// name when it is known.
class MessageAccountUpdate : public Core::Message {
public:
    static constexpr Core::MessageId kId{9, 61};

    // Codes.
    static constexpr std::uint32_t kFailed = 0;
    static constexpr std::uint32_t kSignedOut = 1;
    static constexpr std::uint32_t kUnknownWithoutPassword = 2;
    static constexpr std::uint32_t kSignedIn = 3;   // also: renamed
    static constexpr std::uint32_t kProfanity = 4;  // also: the name was not changed
    static constexpr std::uint32_t kHandleInUse = 5; // also: the new name is taken
    static constexpr std::uint32_t kAlreadyLoggedIn = 6;
    static constexpr std::uint32_t kSignInLost = 7;

    MessageAccountUpdate(std::uint32_t code, Core::WideString name)
        : Core::Message(kId), m_code(code), m_name(std::move(name))
    {
    }

    std::uint32_t code() const { return m_code; }
    const Core::WideString& name() const { return m_name; }

private:
    std::uint32_t m_code;
    Core::WideString m_name;
};

} // namespace Client
