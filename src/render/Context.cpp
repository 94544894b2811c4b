/*
 * Sets up a render pass and holds what is submitted through it. `init` takes a pass number and an
 * empty state set from the device, then a material; `applyMaterial` copies nothing until that
 * material has data, so it runs either at once or from the load-done message. Targets and batches
 * stay referenced until replaced, cleared or the pass is destroyed.
 */
#include "render/Context.h"

#include "core/Messaging/ThreadSystemQueue.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/BaseParameter.h"
#include "render/Device.h"
#include "render/Resources/DeviceDataManagers.h"

namespace Render {

Context::Context() = default;

Context::~Context()
{
    m_batches.clear();
    m_depthStencil.reset();
    m_renderTargets.clear();
    m_stateSet.reset();
    // The number goes back through the device, so this must come before `m_device` is reset; -1
    // means none was taken.
    if (m_passNumber >= 0 && m_device) {
        m_device->releaseContextId(m_passNumber);
    }
    m_material.reset();
    m_loadConnection.reset();
    m_device.reset();
}

void Context::init(Device* device, std::uint32_t materialKey, const char* passName, bool clear)
{
    m_device = device;
    if (m_device) {
        m_passNumber = m_device->allocContextId();
    }
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    // Without a string database the caller's pointer itself is kept, so its text must then outlive
    // the pass.
    m_passName = strings != nullptr && passName != nullptr ? strings->intern(passName) : passName;
    if (m_device) {
        m_stateSet = m_device->create<StateSet>();
    }
    m_clear = clear;
    if (materialKey == 0 || !m_device) {
        return;
    }
    m_materialKey = materialKey;
    m_material = m_device->create<Material>(materialKey);
    if (!m_material) {
        return;
    }
    // Connecting before the load is requested means its completion cannot be missed; the
    // connection stays, so later reloads are applied too.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_loadConnection = queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &Context::onResourceLoaded);
    }
    if (m_material->isLoaded()) {
        applyMaterial();
    } else {
        m_material->requestLoad();
    }
}

void Context::onResourceLoaded(const Core::Message& message)
{
    // Other resources' messages arrive here as well and are skipped by key.
    if (static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message).resourceId() == m_materialKey) {
        applyMaterial();
    }
}

void Context::applyMaterial()
{
    if (!m_material || !m_stateSet) {
        return;
    }
    const MaterialData* data = MaterialDataManager::dataOf(*m_material);
    const StateSet* entry = data != nullptr ? data->find(m_passName) : nullptr;
    if (entry == nullptr) {
        return;
    }
    for (const auto& parameter : entry->parameters()) {
        m_stateSet->add(parameter.get());
    }
}

void Context::clearBatches() { m_batches.clear(); }

void Context::setClearValues(std::uint32_t colour, float depth, std::uint32_t stencil)
{
    m_clearColour = colour;
    m_clearDepth = depth;
    m_clearStencil = stencil;
}

void Context::push(Batch* batch)
{
    if (batch != nullptr) {
        m_batches.emplace_back(batch);
    }
}

void Context::setDepthStencil(RenderTarget* target)
{
    m_depthStencil = target;
    m_depthTargetSet = true;
}

void Context::setRenderTargetCount(std::uint32_t count) { m_renderTargets.resize(count); }

RenderTarget* Context::renderTarget(std::uint32_t index) const
{
    return index < m_renderTargets.size() ? m_renderTargets[index].get() : nullptr;
}

void Context::setRenderTarget(std::uint32_t index, RenderTarget* target)
{
    // With a count of 2, index 2 returns before the flag is set, so `setRenderTargetCount` must
    // come first.
    if (index >= m_renderTargets.size()) {
        return;
    }
    m_renderTargets[index] = target;
    m_renderTargetSet = true;
}

} // namespace Render
