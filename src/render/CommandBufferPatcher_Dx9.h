#pragma once
#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/CommandBufferPatchMgr.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Render {

class Device;
class Device_Dx9;

// Serves one cached command buffer: registers the resources the buffer refers to with the patch
// manager, writes a reloaded resource's device object into the buffer, and lets the buffer drop
// its default-pool objects when the device is lost. Main thread only.
class CommandBufferPatcher_Dx9 : public Core::ReferencedObject {
public:
    CommandBufferPatcher_Dx9(Device_Dx9* device, CommandBufferPatchMgr* manager);
    ~CommandBufferPatcher_Dx9() override;

    // Nothing for the current buffer. Otherwise the registrations of the old buffer go, and the
    // new one (counted, or none) registers every resource of its patch lists.
    void setCommandBuffer(CommandBuffer_Dx9* buffer);
    // Writes the current device object of the resource of the key into the buffer's entries of
    // the kind (the entries recorded under the key the alias maps it from).
    void patch(std::uint32_t key, std::uint32_t kind);
    // The buffer recorded the resource under the first key; it registers and is patched under
    // the second. Takes effect at the next setCommandBuffer.
    void addAlias(std::uint32_t first, std::uint32_t second);

    CommandBuffer_Dx9* commandBuffer() const { return m_buffer.get(); }

private:
    void onDeviceLost(Device* device);
    void registerAll();

    Device_Dx9* m_device;
    Core::RefPtr<CommandBufferPatchMgr> m_manager;
    Core::RefPtr<CommandBuffer_Dx9> m_buffer;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_aliases;
    Core::DelegateBase::ConnectionRef m_lostConnection;
};

} // namespace Render
