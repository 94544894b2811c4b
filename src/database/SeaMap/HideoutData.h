#pragma once
#include "database/Events/Event.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/SeaMap/Hideout.h"

#include <cstdint>

namespace Database {

class Captain;
class Convoy;
class Ship;
class Trader;
class Trek;
class World;

// What lies at a town or hideout: laid-up ships, convoys, waiting captains, the place's events,
// land treks, the resident trader and a blockading convoy. The owner names the location; a
// loaded data part gives its owner back its data part.
class HideoutData : public Record<HideoutData> {
public:
    static constexpr const char* kTypeName = "HideoutData";
    static constexpr std::uint32_t kTypeVersion = 1;

    HideoutData();
    ~HideoutData() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.owner, self.world, self.laidUpShips, self.convoys, self.captains, self.events);
        v.since(version, 1, self.treks);
        v.field(self.residentTrader, self.blockade);
        v.onLoad(self, [](auto& data) {
            if (data.owner) {
                data.owner->dataPart = &data;
            }
        });
    }

    Core::RefPtr<Hideout> owner;
    Core::RefPtr<World> world;
    RecordArray<Ship> laidUpShips;
    RecordArray<Convoy> convoys;
    RecordArray<Captain> captains;
    RecordArray<Event> events;
    RecordArray<Trek> treks;
    Core::RefPtr<Trader> residentTrader; // a town's mayor
    Core::RefPtr<Convoy> blockade;
};

} // namespace Database
