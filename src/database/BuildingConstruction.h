#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// The construction site of a building while it is being built.
class BuildingConstruction : public Record<BuildingConstruction> {
public:
    static constexpr const char* kTypeName = "BuildingConstruction";
    static constexpr std::uint32_t kTypeVersion = 0;

    BuildingConstruction();
    ~BuildingConstruction() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
