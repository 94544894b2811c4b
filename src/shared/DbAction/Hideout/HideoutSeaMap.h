#pragma once
#include "database/SeaMapCell.h"

namespace Database {
class Hideout;
}

namespace Shared {

// What the hideout creation asks of the applying side's sea map: putting a new hideout's node
// on the map at its cell. Each side hands its own; it is never written to the stream.
class HideoutSeaMap {
public:
    virtual void addHideout(Database::Hideout& hideout, Database::SeaMapCell cell) = 0;

protected:
    ~HideoutSeaMap() = default;
};

} // namespace Shared
