#pragma once
#include "database/SeaMapCell.h"

namespace Database {
class Convoy;
class SeaBattle;
class SeaMapNode;
class Trek;
} // namespace Database

namespace Shared {

// What the battle actions ask of the applying side's sea-map index: taking the parties of a
// battle off the map and putting them back, the battle's own marker node, and treks. The sea
// map of each side answers them; it never travels on the wire.
class BattleSeaMap {
public:
    virtual ~BattleSeaMap() = default;

    // A free node not yet on the map is inserted at the cell.
    virtual void insertNode(Database::SeaMapNode& node, Database::SeaMapCell cell) = 0;
    virtual void removeNode(Database::SeaMapNode& node) = 0;
    virtual void addConvoy(Database::Convoy& convoy, Database::SeaMapCell cell, float heading) = 0;
    // A convoy lying in a location leaves it onto the map beside it.
    virtual void leavePort(Database::Convoy& convoy) = 0;
    // Onto the map at the battle field's cell, keeping the convoy's heading.
    virtual void addConvoyAtBattle(Database::Convoy& convoy, Database::SeaBattle& battle) = 0;
    virtual void removeConvoy(Database::Convoy& convoy) = 0;
    virtual void routeConvoyTo(Database::Convoy& convoy, Database::SeaMapCell cell) = 0;
    virtual void addObject(Database::Trek& trek, Database::SeaMapCell cell, float heading) = 0;
    virtual void removeObject(Database::Trek& trek) = 0;

protected:
    BattleSeaMap() = default;
    BattleSeaMap(const BattleSeaMap&) = default;
    BattleSeaMap& operator=(const BattleSeaMap&) = default;
};

} // namespace Shared
