#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class BuildingConstruction;
class Office;
class Town;

// A building of a town: it belongs to an office and stands on a plot of the town map. Only the
// members that offices, shipyards and town battles use so far.
class Building : public Record<Building> {
public:
    static constexpr const char* kTypeName = "Building";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::uint8_t kNoType = 50;
    static constexpr std::uint16_t kNoIndex = 0xFFFF;

    Building();
    ~Building() override;

    // Leaves office, town and construction site; answers kNoIndex.
    std::uint16_t detach();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.office, self.town, self.construction);
    }

    Core::RefPtr<Office> office;
    Core::RefPtr<Town> town;
    Core::RefPtr<BuildingConstruction> construction; // while the building is being built
    std::uint8_t type = kNoType;
};

} // namespace Database
