#include "render/Unit_Dx9.h"

#include "render/Device.h"
#include "render/Device_Dx9.h"
#include "render/FrameBuilder_Dx9.h"

#include <new>

namespace Render {

Core::ReferencedObject* Unit_Dx9::create(Device* device, std::uint32_t)
{
    FrameBuilder_Dx9* builder = Device_Dx9::frameBuilder();
    if (builder == nullptr) {
        return nullptr;
    }
    void* storage = builder->allocUnit();
    if (storage == nullptr) {
        return nullptr;
    }
    return ::new (storage) Unit_Dx9(device->create<StateSet>());
}

void Unit_Dx9::operator delete(void* unit, std::size_t)
{
    // The pool goes with the last device; no unit may outlive it.
    if (FrameBuilder_Dx9* builder = Device_Dx9::frameBuilder()) {
        builder->freeUnit(unit);
    }
}

} // namespace Render
