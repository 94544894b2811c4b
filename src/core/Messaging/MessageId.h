#pragma once
#include <cstdint>

namespace Core {

// A message id: bits 0-7 the type, 8-15 the sub-type, 16-31 the dynamic number (0 in the fixed
// ids; otherwise a number from MessageCentral::allocDynamicId for the type). Delivery matches
// all 32 bits.
class MessageId {
public:
    constexpr MessageId(std::uint8_t type, std::uint8_t subType, std::uint16_t number = 0)
        : m_value(static_cast<std::uint32_t>(number) * 0x10000u + static_cast<std::uint32_t>(subType) * 0x100u + type)
    {
    }

    constexpr std::uint32_t value() const { return m_value; }
    constexpr operator std::uint32_t() const { return m_value; } // NOLINT: an id is its number

    constexpr std::uint8_t type() const { return static_cast<std::uint8_t>(m_value); }
    constexpr std::uint8_t subType() const { return static_cast<std::uint8_t>(m_value >> 8); }
    constexpr std::uint16_t number() const { return static_cast<std::uint16_t>(m_value >> 16); }

private:
    std::uint32_t m_value;
};

} // namespace Core
