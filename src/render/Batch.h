#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Unit.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Render {

class Device;

// A list of units drawn together in a pass, sortable by distance. The device's form adds the
// instancing and the writing of its units.
class Batch : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Batch";
    // Where a unit without a "g_World" matrix is taken to stand, on every axis.
    static constexpr float kFarAway = 3.40282e38f;

    ~Batch() override;

    // Releases every unit.
    virtual void clear();
    // Appends the unit (counted); null is ignored.
    virtual void add(Unit* unit);
    // Nearest first by the squared distance of each unit's "g_World" translation to the point;
    // the unit count.
    virtual std::uint32_t sortByDistance(const std::array<float, 3>& point);
    // Groups identical units into instanced draws; flags: 1 sort first, 2 static instance data,
    // 4 build the instancing.
    virtual bool buildInstancing(std::uint32_t flags, Device* device) = 0;
    virtual bool isEmpty() const { return m_units.empty(); }
    // Every unit's mesh, state set and material data is ready, checked in list order; each
    // unit's material counts as just used. Every unit must have a mesh and a material.
    virtual bool isReady() const;

    const std::vector<Core::RefPtr<Unit>>& units() const { return m_units; }

protected:
    Batch() = default;

    std::vector<Core::RefPtr<Unit>> m_units;
};

} // namespace Render
