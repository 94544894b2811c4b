#pragma once
#include "render/Unit.h"

#include <cstddef>
#include <cstdint>

namespace Render {

class Device;

// The Direct3D 9 unit. It lives in the frame builder's unit pool, where it has a fixed slot
// with its compile records.
class Unit_Dx9 final : public Unit {
public:
    // The device's creator of "Render::Unit": a unit in a pool slot with a new state set made
    // through the device; null when the pool is exhausted or there is no frame builder.
    static Core::ReferencedObject* create(Device* device, std::uint32_t argument);

    // Gives the slot back to the pool.
    static void operator delete(void* unit, std::size_t size);

private:
    explicit Unit_Dx9(Core::RefPtr<StateSet> stateSet) : Unit(std::move(stateSet)) {}
};

} // namespace Render
