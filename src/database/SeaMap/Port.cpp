/*
 * Sets up a port at the smallest size with zero amounts, and keeps its whole-number size and
 * real-valued level in step.
 */
#include "database/SeaMap/Port.h"

#include "database/World/World.h"

namespace Database {

Port::Port() = default;
Port::~Port() = default;

void Port::initialize(World* world, std::uint8_t definitionIndex, std::uint8_t group, const GoodPair& goodsA,
                      const GoodPair& goodsB, SeaMapCell cell, std::uint16_t valueA)
{
    m_world = world;
    m_definitionIndex = definitionIndex;
    m_group = group;
    m_goodsA = goodsA;
    m_goodsB = goodsB;
    m_cell = cell;
    m_valueA = valueA;
    m_amountsA = {};
    m_pairB = {};
    m_visit = 0;
    m_size = kMinimumSize;
    m_relSize = kMinimumLevel;
}

void Port::setLevel(float value)
{
    if (!(value >= kMinimumLevel)) { // NaN too
        m_size = kMinimumSize;
        m_relSize = kMinimumLevel;
    } else if (static_cast<double>(value) > kMaximumLevel) {
        m_size = kMaximumSize;
        m_relSize = static_cast<float>(kMaximumLevel);
    } else {
        // The cast drops the fraction: 3.7 gives size 3 and level 3.7, while 6.2 has already
        // become 5 and 5.9 above.
        m_size = static_cast<std::uint8_t>(value);
        m_relSize = value;
    }
}


} // namespace Database
