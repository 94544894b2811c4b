#pragma once
#include "database/SeaMapCell.h"

namespace Database {
class Convoy;
}

namespace Shared {

// What the expedition actions ask of the applying side's sea map: taking a convoy off the map
// and putting it back at a cell. Each side hands its own; it is never written to the stream.
class ConvoySeaMap {
public:
    virtual void removeConvoy(Database::Convoy& convoy) = 0;
    virtual void addConvoy(Database::Convoy& convoy, Database::SeaMapCell cell, float heading) = 0;

protected:
    ~ConvoySeaMap() = default;
};

} // namespace Shared
