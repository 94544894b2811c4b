#pragma once
#include "core/RefPtr.h"
#include "database/CollisionBox.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class BuildingConstruction;
class Office;
class Town;

// A building of a town: its plot, and its place in the town's building chain, which the town
// map heads and which runs in ascending order of the smallest x of the plots.
class Building : public Record<Building> {
public:
    static constexpr const char* kTypeName = "Building";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::uint8_t kNoType = 50;
    static constexpr std::uint16_t kNoIndex = 0xFFFF;

    Building();
    ~Building() override;

    // The chain's order: the x of the plot's corner with the smallest x.
    float chainKey() const { return plot.minX(); }
    bool isChained() const { return chainPrev || chainNext; }
    // Links this building into the chain of `head` (or makes it the head of an empty chain), then
    // moves the head back to the first building. Equal keys: the newer building goes behind. A
    // building that is the head or already chained stays where it is.
    void insertIntoChain(Core::RefPtr<Building>& head);
    // Leaves office, town and construction site; answers kNoIndex.
    std::uint16_t detach();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.office, self.town, self.construction);
        v.unsaved(self.chainPrev, self.chainNext);
        v.field(self.plot);
    }

    Core::RefPtr<Office> office;
    Core::RefPtr<Town> town;
    Core::RefPtr<BuildingConstruction> construction; // while the building is being built
    Core::RefPtr<Building> chainPrev;
    Core::RefPtr<Building> chainNext;
    CollisionBox plot;
    std::uint8_t type = kNoType;
};

} // namespace Database
