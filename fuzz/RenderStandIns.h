#pragma once
// Device resources for the renderer's readers without files: a device's creator for class T
// answers a resource for any path hash but those whose low byte is 0xEE, which name no file;
// nothing is ever loaded.
#include "core/RefPtr.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/Device_Dx9.h"

#include <cstdint>
#include <memory>

namespace FuzzSupport {

template <class T>
class StandInManager : public Core::ResourceManagerBase {
public:
    static inline StandInManager* current = nullptr;

    static Core::ReferencedObject* create(Render::Device*, std::uint32_t pathHash)
    {
        return current->getResource(pathHash).release();
    }

    std::unique_ptr<ResourceData> createData(std::uint32_t id) override
    {
        return (id & 0xFFu) != 0xEEu ? std::make_unique<ResourceData>(id, nullptr) : nullptr;
    }
    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override
    {
        return Core::RefPtr<Core::ResourceBase>::adopt(new T(data, *this));
    }
    bool loadData(ResourceData&, Core::Buffer&) override { return true; }
    bool unloadData(ResourceData&) override { return true; }
};

// Registers the stand-in creator of class T with the device; the manager lives as long as the
// process.
template <class T>
void installStandIn(Render::Device_Dx9& device)
{
    StandInManager<T>::current = new StandInManager<T>();
    device.registerCreator(T::kTypeName, &StandInManager<T>::create);
}

} // namespace FuzzSupport
