#pragma once
#include <cstdint>

namespace Database {

class Town;

// What the stream form of a route's stops needs of the world around it: a stop names its town
// by the town's index byte, and a stop read for a trader keeps its orders with an office only
// where that trader has one.
class RouteTowns {
public:
    // The index written for a stop without a town: no town has it.
    static constexpr std::uint8_t kNoTownIndex = 255;

    virtual ~RouteTowns() = default;

    // The first town whose index byte is the index; null when none has it.
    virtual Town* townWithIndex(std::uint8_t index) const = 0;
    // The town's own index byte.
    static std::uint8_t indexOf(const Town& town);
    // Whether the reading trader has an office in the town.
    virtual bool hasOfficeIn(const Town& town) const = 0;

protected:
    RouteTowns() = default;
    RouteTowns(const RouteTowns&) = default;
    RouteTowns& operator=(const RouteTowns&) = default;
};

} // namespace Database
