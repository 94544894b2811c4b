#pragma once
// The messages of the scene objects. Their ids: bits 0-7 the component message type 3, bits 8-15
// the kind, bits 16-31 the message number of the addressed object (0 for the whole container).

#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "platform/animation/QsTransform.h"

#include <cstdint>

namespace Components {

inline constexpr std::uint8_t kComponentMessageType = 3;
// The key under which objects take their message numbers from the message central.
inline constexpr std::uint32_t kObjectNumberKey = kComponentMessageType;

enum class ComponentMessageKind : std::uint8_t {
    Timer = 1,
    PositionSet = 2,
    MoveTo = 3,
    SkeletonCommand = 4,
    MotionInfoFirst = 5,
    MotionInfoLast = 8,
    RenderableTransformsChanged = 9,
};

// The id of a message of the kind addressed to the object with the number (0: the container).
constexpr std::uint32_t componentMessageId(ComponentMessageKind kind, std::uint32_t objectNumber = 0)
{
    return Core::MessageId(kComponentMessageType, static_cast<std::uint8_t>(kind),
                           static_cast<std::uint16_t>(objectNumber))
        .value();
}
constexpr std::uint32_t componentMessageId(std::uint8_t kind, std::uint32_t objectNumber = 0)
{
    return Core::MessageId(kComponentMessageType, kind, static_cast<std::uint16_t>(objectNumber)).value();
}

// Posted to the whole container once per update: the absolute time and the step since the last.
class MsgTimer final : public Core::Message {
public:
    static constexpr std::uint32_t kId = componentMessageId(ComponentMessageKind::Timer);
    MsgTimer(float time, float timeStep) : Core::Message(kId), time(time), timeStep(timeStep) {}

    float time;
    float timeStep;
};

// The object's transform was set: receivers read it from the owner.
class MsgPositionSet final : public Core::Message {
public:
    explicit MsgPositionSet(std::uint32_t objectNumber)
        : Core::Message(componentMessageId(ComponentMessageKind::PositionSet, objectNumber))
    {
    }
};

// Glide the object to the target pose within the duration (seconds).
class MsgMoveTo final : public Core::Message {
public:
    MsgMoveTo(std::uint32_t objectNumber, const anim::QsTransform& target, float duration)
        : Core::Message(componentMessageId(ComponentMessageKind::MoveTo, objectNumber)), target(target),
          duration(duration)
    {
    }

    anim::QsTransform target;
    float duration;
};

// A command to the object's skeleton components: one value.
class MsgSkeletonCommand final : public Core::Message {
public:
    MsgSkeletonCommand(std::uint32_t objectNumber, std::uint32_t value)
        : Core::Message(componentMessageId(ComponentMessageKind::SkeletonCommand, objectNumber)), value(value)
    {
    }

    std::uint32_t value;
};

// The motion events of a skeleton, kinds 5 to 8: one value each.
template <std::uint8_t Kind>
class MsgMotionInfo final : public Core::Message {
    static_assert(Kind >= 5 && Kind <= 8, "motion events are kinds 5 to 8");

public:
    static constexpr std::uint8_t kKind = Kind;
    static constexpr std::uint32_t idFor(std::uint32_t objectNumber) { return componentMessageId(Kind, objectNumber); }

    explicit MsgMotionInfo(std::uint32_t objectNumber, std::uint32_t value = 0)
        : Core::Message(idFor(objectNumber)), value(value)
    {
    }

    // Readdressed when the sender attaches to another object; only before it is posted.
    void address(std::uint32_t objectNumber) { setId(idFor(objectNumber)); }

    std::uint32_t value;
};

// The object's render transforms changed: attachments and effects follow.
class MsgRenderableTransformsChanged final : public Core::Message {
public:
    static constexpr std::uint32_t idFor(std::uint32_t objectNumber)
    {
        return componentMessageId(ComponentMessageKind::RenderableTransformsChanged, objectNumber);
    }

    explicit MsgRenderableTransformsChanged(std::uint32_t objectNumber = 0) : Core::Message(idFor(objectNumber)) {}

    // Readdressed when the sender attaches to another object; only before it is posted.
    void address(std::uint32_t objectNumber) { setId(idFor(objectNumber)); }
};

} // namespace Components
