#pragma once
#include "database/Record.h"
#include "database/RecordArray.h"

#include <cstdint>

namespace Database {

class Convoy;
class Ship;
class Trek;
class World;

// What lies at a town or hideout: laid-up ships, convoys, land treks and a blockading convoy.
// Only the members the convoys, ships and treks use so far.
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
        v.field(self.world, self.laidUpShips, self.convoys);
        v.since(version, 1, self.treks);
        v.field(self.blockade);
    }

    Core::RefPtr<World> world;
    RecordArray<Ship> laidUpShips;
    RecordArray<Convoy> convoys;
    RecordArray<Trek> treks;
    Core::RefPtr<Convoy> blockade;
};

} // namespace Database
