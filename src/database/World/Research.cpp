/*
 * Tracks research as one remaining value per item plus an index to the current one. Changes raise
 * bits in the change word, and an index outside the list reads as idle, done or 0.
 */
#include "database/World/Research.h"

#include <cmath>
#include <limits>

namespace Database {

void Research::initialize(std::uint32_t itemCount, std::uint16_t a, std::uint16_t b, std::uint8_t c)
{
    remainingValues.clear();
    // Only room is made: the list stays empty, so isDone() is true for an item until its value is
    // added.
    remainingValues.reserve(itemCount);
    byteA = c;
    byteB = c;
    level = 0;
    levelRoot = 0.0f;
    currentIndex = kNone;
    valueA = a;
    valueB = b;
    valueC = 0;
    changeWord = 0;
}

void Research::completeCurrent(std::uint32_t value)
{
    if (currentIndex < remainingValues.size()) {
        remainingValues[currentIndex] = static_cast<float>(static_cast<std::uint16_t>(value));
    }
    changeWord |= kItemChanged;
    currentIndex = kNone;
    secondIndex = kNone;
}

void Research::setLevel(std::uint8_t newLevel)
{
    if (newLevel == level) {
        return;
    }
    level = newLevel;
    levelRoot = std::sqrt(static_cast<float>(newLevel));
    changeWord |= kLevelChanged;
}

bool Research::isIdle() const
{
    // The negated comparison makes a NaN value count as idle too.
    return currentIndex >= remainingValues.size() || !(remainingValues[currentIndex] > 0.0f);
}

bool Research::isDone(std::uint32_t item) const
{
    return !(item < remainingValues.size() && remainingValues[item] > 0.0f);
}

std::int32_t Research::getCurrentValue() const
{
    if (currentIndex >= remainingValues.size()) {
        return 0;
    }
    const float value = remainingValues[currentIndex];
    // A loaded value may lie outside what an integer holds.
    if (!(value > static_cast<float>(std::numeric_limits<std::int32_t>::min()))) {
        // Reached by values at or below the integer minimum and by NaN, which gives 0.
        return value < 0.0f ? std::numeric_limits<std::int32_t>::min() : 0;
    }
    // This is 2^31, the first float too large for the result type.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace Database
