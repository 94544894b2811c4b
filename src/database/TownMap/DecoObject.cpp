/*
 * Sets a decoration's town, transform and kind together, and can later release the town while the
 * rest stays.
 */
#include "database/TownMap/DecoObject.h"

#include "database/Towns/Town.h"

namespace Database {

DecoObject::DecoObject() = default;
DecoObject::~DecoObject() = default;

void DecoObject::initialize(Town* town, const Transform& transform, std::uint8_t kind)
{
    m_town = town;
    m_transform = transform;
    m_decoKind = kind;
}

void DecoObject::dropTown() { m_town.reset(); }

} // namespace Database
