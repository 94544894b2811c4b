#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "platform/kit/Matrix4.h"

#include <array>
#include <cstdint>

namespace Client {

// Asks the town view for a one-off effect at a building, on the client's message queue.
class MessageTownViewEffectCreate : public Core::Message {
public:
    static constexpr Core::MessageId kId{9, 31};

    // The building's placement: its matrix and its point on the town map.
    struct Placement {
        kit::Matrix4 matrix{};
        std::array<float, 2> point{};
    };

    MessageTownViewEffectCreate(std::uint32_t effectKind, const Placement& placement, float value,
                                std::uint32_t valueA, std::uint32_t valueB)
        : Core::Message(kId), m_effectKind(effectKind), m_placement(placement), m_value(value), m_valueA(valueA),
          m_valueB(valueB)
    {
    }

    std::uint32_t effectKind() const { return m_effectKind; }
    const Placement& placement() const { return m_placement; }
    float value() const { return m_value; }
    std::uint32_t valueA() const { return m_valueA; }
    std::uint32_t valueB() const { return m_valueB; }

private:
    std::uint32_t m_effectKind;
    Placement m_placement;
    float m_value;
    std::uint32_t m_valueA;
    std::uint32_t m_valueB;
};

} // namespace Client
