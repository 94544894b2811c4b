#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Batch.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Material.h"
#include "render/RenderTarget.h"

#include <cstdint>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Render {

class Device;

// A render pass: what a view submits to the device each frame. It has its own render and
// depth-stencil targets, clear values, a state set whose parameters apply to everything drawn
// in it (filled from its material's entry for the pass name and refreshed whenever the material
// loads again) and the batches to draw. Main thread only.
class Context : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Context";
    static constexpr std::uint32_t kDefaultClearColour = 0xFF87CEFAu;

    Context();
    ~Context() override;

    // Registers the pass with the device and makes its state set. With a material key the pass
    // takes the material's entry for the pass name now or once the material has loaded.
    virtual void init(Device* device, std::uint32_t materialKey, const char* passName, bool clear);
    virtual void clearBatches();
    virtual void setClearValues(std::uint32_t colour, float depth, std::uint32_t stencil);
    // Appends the batch (counted); null is ignored.
    virtual void push(Batch* batch);
    virtual StateSet* stateSet() const { return m_stateSet.get(); }
    // Interned; null before init.
    virtual const char* passName() const { return m_passName; }
    virtual RenderTarget* depthStencil() const { return m_depthStencil.get(); }
    // Stores the target (counted) and marks the depth target as set, also for none.
    virtual void setDepthStencil(RenderTarget* target);
    // Entries past the count are released; new entries are none.
    virtual void setRenderTargetCount(std::uint32_t count);
    virtual std::uint32_t renderTargetCount() const { return static_cast<std::uint32_t>(m_renderTargets.size()); }
    // None past the count.
    virtual RenderTarget* renderTarget(std::uint32_t index) const;
    // Replaces the entry (counted) and marks the render targets as set; nothing past the count.
    virtual void setRenderTarget(std::uint32_t index, RenderTarget* target);

    // Inserts every parameter of the material's entry for the pass name into the state set.
    void applyMaterial();

    Device* device() const { return m_device.get(); }
    // Handed out by the device; -1 before init.
    std::int32_t passNumber() const { return m_passNumber; }
    const std::vector<Core::RefPtr<Batch>>& batches() const { return m_batches; }
    bool depthTargetSet() const { return m_depthTargetSet; }
    bool renderTargetSet() const { return m_renderTargetSet; }
    std::uint32_t materialKey() const { return m_materialKey; }
    Material* material() const { return m_material.get(); }
    bool clearsTargets() const { return m_clear; }
    std::uint32_t clearColour() const { return m_clearColour; }
    std::uint32_t clearStencil() const { return m_clearStencil; }
    float clearDepth() const { return m_clearDepth; }

private:
    void onResourceLoaded(const Core::Message& message);

    Core::RefPtr<Device> m_device;
    std::int32_t m_passNumber = -1;
    std::vector<Core::RefPtr<Batch>> m_batches;
    bool m_depthTargetSet = false;
    bool m_renderTargetSet = false;
    Core::RefPtr<RenderTarget> m_depthStencil;
    std::vector<Core::RefPtr<RenderTarget>> m_renderTargets;
    Core::MessageQueue::ConnectionRef m_loadConnection;
    std::uint32_t m_materialKey = 0;
    Core::RefPtr<Material> m_material;
    Core::RefPtr<StateSet> m_stateSet;
    const char* m_passName = nullptr;
    bool m_clear = false;
    std::uint32_t m_clearColour = kDefaultClearColour;
    std::uint32_t m_clearStencil = 0;
    float m_clearDepth = 1.0f;
};

} // namespace Render
