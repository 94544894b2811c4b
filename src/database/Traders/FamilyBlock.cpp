/*
 * Keeps up to four children in parallel arrays plus a flag byte, where a nonzero value marks a
 * used slot. Adding fills the first free slot; removing closes the gap.
 */
#include "database/Traders/FamilyBlock.h"

namespace Database {

namespace {

std::uint8_t withBit(std::uint8_t bits, std::uint32_t bit, bool on)
{
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    return on ? static_cast<std::uint8_t>(bits | mask) : static_cast<std::uint8_t>(bits & ~mask);
}

} // namespace

std::uint32_t FamilyBlock::firstFreeChildSlot() const
{
    std::uint32_t slot = 0;
    while (slot < kChildSlots && childValues[slot] != 0) {
        ++slot;
    }
    return slot;
}

void FamilyBlock::addChild(const ByteTriple& attributes, std::uint8_t flag, std::uint32_t childValue)
{
    lastValue = 0;
    const std::uint32_t slot = firstFreeChildSlot();
    if (slot == kChildSlots) {
        return;
    }
    childAttributes[slot] = attributes;
    // A child value of 0 would leave the slot counted as free, so the next child would overwrite
    // it.
    childValues[slot] = childValue;
    childFlags = withBit(childFlags, slot, flag != 0);
}

void FamilyBlock::removeChild(std::uint32_t slot)
{
    // Ascending order reads each slot before it is overwritten. Removing slot 1 with flags 1010
    // gives 1100; the last slot's old flag and attributes stay until addChild replaces them.
    for (std::uint32_t i = slot; i + 1 < kChildSlots; ++i) {
        childAttributes[i] = childAttributes[i + 1];
        childValues[i] = childValues[i + 1];
        childFlags = withBit(childFlags, i, childFlag(i + 1));
    }
    childValues[kChildSlots - 1] = 0;
}

} // namespace Database
