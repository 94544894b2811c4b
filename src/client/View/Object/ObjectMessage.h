#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"

#include <cstdint>

namespace Client {

// A client message about one scene object: its id (the key under which a registry holds it).
// Its id is kind × 256 + 9 without a message number, so it goes to a whole container or to the
// client's queue.
class ObjectMessage : public Core::Message {
public:
    static constexpr std::uint8_t kMessageType = 9;
    // A static-line component's polylines changed (its container's queue): 6665.
    static constexpr std::uint8_t kLinesChanged = 26;
    // The object is complete (its container's queue, addressed by the object's number): 6921.
    static constexpr std::uint8_t kObjectComplete = 27;
    // The object left its registry (the registry's queue): 7177.
    static constexpr std::uint8_t kRemoved = 28;
    // The town view is asked to remove the object (the client's queue): 8457.
    static constexpr std::uint8_t kRemoveRequest = 33;

    static constexpr std::uint32_t kLinesChangedId = Core::MessageId(kMessageType, kLinesChanged).value();
    static constexpr std::uint32_t kRemovedId = Core::MessageId(kMessageType, kRemoved).value();
    static constexpr std::uint32_t kRemoveRequestId = Core::MessageId(kMessageType, kRemoveRequest).value();

    // The payload-less "object complete" message of the object with the number.
    static constexpr std::uint32_t objectCompleteId(std::uint32_t objectNumber)
    {
        return Core::MessageId(kMessageType, kObjectComplete, static_cast<std::uint16_t>(objectNumber)).value();
    }

    ObjectMessage(std::uint32_t value, std::uint8_t kind)
        : Core::Message(Core::MessageId(kMessageType, kind).value()), value(value)
    {
    }

    std::uint32_t value;
};

static_assert(ObjectMessage::kLinesChangedId == 6665);
static_assert(ObjectMessage::kRemovedId == 7177);
static_assert(ObjectMessage::kRemoveRequestId == 8457);
static_assert(ObjectMessage::objectCompleteId(1) == 65536 + 6921);

} // namespace Client
