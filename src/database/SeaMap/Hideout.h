#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/SeaMap/SeaMapNode.h"

#include <cstdint>

namespace Database {

class EventTownElection;
class HideoutData;
class Trader;
class World;

// A place on the world map: a pirate hideout, and the base of a town. What lies there is kept
// in its data part.
class Hideout : public Record<Hideout> {
public:
    static constexpr const char* kTypeName = "Hideout";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint8_t kNoIndex = 255;
    static constexpr std::uint8_t kNoMayor = 255;
    static constexpr std::uint8_t kMayorIdCount = 4;

    // Change bit of the resident trader.
    static constexpr std::uint32_t kResidentChanged = 0x2;

    Hideout();
    ~Hideout() override;

    virtual bool isTown() const { return false; }
    // The data part's world; null without a data part.
    World* getWorld() const;
    Trader* getResidentTrader() const;
    // Ties location and data part together and gives the data part its world.
    void attachData(World* world, std::uint8_t newIndex, HideoutData* data);
    // A given trader clears the election's mayor id.
    void setResidentTrader(Trader* trader, std::uint8_t mayorId);
    std::uint8_t getElectionMayorId() const;
    // A hideout on the sea map moves to the cell; towns stay.
    void moveTo(std::uint8_t newIndex, SeaMapCell cell);
    // Lets go of everything at the location and breaks the cycle with the data part.
    void detachAll();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.unsaved(self.dataPart);
        v.field(self.mapNode, self.index, self.region);
    }

    Core::RefPtr<HideoutData> dataPart; // not part of the body
    SeaMapNode mapNode;
    std::uint8_t index = kNoIndex; // among the world's towns or hideouts; a town's site
    std::uint8_t region = 0;

protected:
    EventTownElection* findElection() const;
};

} // namespace Database
