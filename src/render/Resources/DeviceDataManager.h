#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace Render {

class Device;

// What the device does with each of its shader, pipeline-state and material managers alike:
// the manager of one kind of device data with a default resource.
class DeviceDataManagerBase : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kMaterialManagerId = 0xFF800002u;
    static constexpr std::uint32_t kBlendStateManagerId = 0xFF800003u;
    static constexpr std::uint32_t kSamplerStateManagerId = 0xFF800004u;
    static constexpr std::uint32_t kDepthStencilStateManagerId = 0xFF800005u;
    static constexpr std::uint32_t kRasterStateManagerId = 0xFF800006u;
    static constexpr std::uint32_t kVertexShaderManagerId = 0xFF800007u;
    static constexpr std::uint32_t kPixelShaderManagerId = 0xFF800008u;

    // The name of each kind's status page; null for other ids.
    static const char* statusPageName(std::uint32_t kind);

    // The default resource, or null.
    virtual Core::ResourceBase* defaultResource() const = 0;
    // Releases the default resource.
    virtual void dropDefault() = 0;
};

// The manager of one kind of device data read from files: shaders, pipeline states or
// materials. Object is the resource handle users hold, Data the loaded device record. Loads run
// on the main thread inside the base's update; the device suspends the managers of device
// objects while it is lost.
template <class Object, class Data, std::uint32_t kind>
class DeviceDataManager : public DeviceDataManagerBase {
public:
    // Counted records are held counted; the shader records belong to their record alone.
    using Holder = std::conditional_t<std::is_base_of_v<Core::ReferencedObject, Data>, Core::RefPtr<Data>,
                                      std::unique_ptr<Data>>;

    // One file and its loaded device record (none while not loaded).
    class DeviceData : public ResourceData {
    public:
        using ResourceData::ResourceData;
        Holder object;
    };

    // The device owns the manager and is not counted. The default resource, when the tree has
    // its file, is asked to load at once.
    DeviceDataManager(Device* device, std::uint32_t defaultPathHash);
    ~DeviceDataManager() override;

    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override;
    // Only for file nodes that are not directories.
    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    bool loadData(ResourceData& data, Core::Buffer& buffer) override;
    bool unloadData(ResourceData& data) override;
    // Visiting stops at once.
    bool visitData(ResourceData& data, void* argument) override;

    Core::ResourceBase* defaultResource() const override { return m_default.get(); }
    void dropDefault() override { m_default.reset(); }

    Device* device() const { return m_device; }
    // The loaded record of a resource of this manager, or null.
    static Data* dataOf(const Object& object)
    {
        return static_cast<const DeviceData&>(object.record()).object.get();
    }

private:
    Device* m_device;
    Core::RefPtr<Object> m_default;
};

// The manager kind of the shaders, whose files are generated from their sources; it reloads
// as its base does.
template <class Object, class Data, std::uint32_t kind>
class DeviceDataManagerRebuildCache : public DeviceDataManager<Object, Data, kind> {
public:
    using DeviceDataManager<Object, Data, kind>::DeviceDataManager;
};

} // namespace Render
