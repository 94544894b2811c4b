/*
 * Links one recorded command buffer to the resources it uses. Setting a buffer registers its
 * resource keys with the manager; when one of them loads, the manager calls back with key and
 * kind, and the resource's current device object or state words are written into the buffer.
 * Aliases translate between the key stored in the buffer and the key used for registration, in
 * opposite directions on the two paths. Device loss makes the buffer release its resources but
 * leaves the registrations in place.
 */
#include "render/CommandBufferPatcher_Dx9.h"

#include "render/Device_Dx9.h"
#include "render/IndexBuffer_Dx9.h"
#include "render/RenderTarget_Dx9.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Texture_Dx9.h"
#include "render/VertexBuffer_Dx9.h"

#include <span>

namespace Render {

namespace {

// The loaded record's words of a pipeline-state resource; none while it is not loaded.
template <class Manager, class Object>
std::span<const std::uint32_t> recordWords(Core::ReferencedObject* object)
{
    const auto* state = dynamic_cast<const Object*>(object);
    const auto* record = state != nullptr ? Manager::dataOf(*state) : nullptr;
    // The span points into the record rather than copying it, so it must be used while the record
    // is alive. A null object or one of another type also gives an empty span.
    return record != nullptr ? std::span<const std::uint32_t>(record->words) : std::span<const std::uint32_t>();
}

// Gives the loaded shader as a bare pointer without taking a reference, or null when the object
// has another type or no loaded record.
template <class Manager, class Object>
IUnknown* shaderOf(Core::ReferencedObject* object)
{
    const auto* shader = dynamic_cast<const Object*>(object);
    const auto* record = shader != nullptr ? Manager::dataOf(*shader) : nullptr;
    return record != nullptr ? record->shader : nullptr;
}

} // namespace

CommandBufferPatcher_Dx9::CommandBufferPatcher_Dx9(Device_Dx9* device, CommandBufferPatchMgr* manager)
    : m_device(device), m_manager(manager)
{
    if (m_device != nullptr) {
        m_lostConnection = m_device->lostDelegate().connect(this, &CommandBufferPatcher_Dx9::onDeviceLost);
    }
}

CommandBufferPatcher_Dx9::~CommandBufferPatcher_Dx9()
{
    // The manager holds only a bare pointer to this patcher, so the registrations must go before
    // the members do.
    if (m_manager) {
        m_manager->unregister(this);
    }
    m_buffer.reset();
    m_lostConnection.reset();
    m_manager.reset();
}

void CommandBufferPatcher_Dx9::addAlias(std::uint32_t first, std::uint32_t second)
{
    m_aliases.emplace_back(first, second);
}

void CommandBufferPatcher_Dx9::setCommandBuffer(CommandBuffer_Dx9* buffer)
{
    if (buffer == m_buffer.get()) {
        return;
    }
    // Done before the switch, so that a load of a resource used only by the old buffer no longer
    // reaches this patcher.
    if (m_manager) {
        m_manager->unregister(this);
    }
    m_buffer = buffer;
    if (m_buffer) {
        registerAll();
    }
}

void CommandBufferPatcher_Dx9::registerAll()
{
    if (!m_manager) {
        return;
    }
    for (std::uint32_t kind = 0; kind < CommandBuffer_Dx9::kPatchKindCount; ++kind) {
        for (std::uint32_t key : m_buffer->collectPatchNames(kind)) {
            // The loop works on a copy of the key and stops at the first match, so aliases do not
            // chain. With the pair (10, 20), a buffer that recorded 10 is registered under 20.
            for (const auto& [first, second] : m_aliases) {
                if (key == first) {
                    key = second;
                    break;
                }
            }
            m_manager->registerPatcher(key, kind, this);
        }
    }
}

void CommandBufferPatcher_Dx9::patch(std::uint32_t key, std::uint32_t kind)
{
    if (!m_buffer || m_device == nullptr) {
        return;
    }
    // Reverses the mapping made at registration: with the pair (10, 20), a load of 20 must look
    // for the entries recorded as 10. Without an alias both keys are the same.
    std::uint32_t recorded = key;
    for (const auto& [first, second] : m_aliases) {
        if (key == second) {
            recorded = first;
            break;
        }
    }
    const char* typeName = CommandBuffer_Dx9::patchKindTypeName(kind);
    if (typeName == nullptr) {
        return;
    }
    // The object is requested under the live key, not the recorded one, and this reference keeps
    // it alive until the rebind is done. If none comes back, the buffer keeps what it had.
    const Core::RefPtr<Core::ReferencedObject> object = m_device->create(typeName, key);
    if (!object) {
        return;
    }
    switch (kind) {
    case CommandBuffer_Dx9::PatchRenderTarget:
        // An object of another type leaves the recorded surface alone, unlike the buffer, shader
        // and texture kinds, which rebind to null.
        if (const auto* target = dynamic_cast<const RenderTarget_Dx9*>(object.get())) {
            m_buffer->rebindRenderTarget(target->surface(), recorded);
        }
        break;
    case CommandBuffer_Dx9::PatchIndexBuffer: {
        const auto* buffer = dynamic_cast<const IndexBuffer_Dx9*>(object.get());
        m_buffer->rebind(kind, recorded, buffer != nullptr ? buffer->d3dBuffer() : nullptr);
        break;
    }
    case CommandBuffer_Dx9::PatchVertexBuffer: {
        const auto* buffer = dynamic_cast<const VertexBuffer_Dx9*>(object.get());
        // Direct3D 9 takes the stride together with the stream source, so a reloaded buffer with a
        // different vertex size needs both replaced.
        m_buffer->rebind(kind, recorded, buffer != nullptr ? buffer->d3dBuffer() : nullptr,
                         buffer != nullptr ? buffer->stride() : 0);
        break;
    }
    case CommandBuffer_Dx9::PatchVertexShader:
        m_buffer->rebind(kind, recorded, shaderOf<VertexShaderDataManager, VertexShader_Dx9>(object.get()));
        break;
    case CommandBuffer_Dx9::PatchPixelShader:
        m_buffer->rebind(kind, recorded, shaderOf<PixelShaderDataManager, PixelShader_Dx9>(object.get()));
        break;
    case CommandBuffer_Dx9::PatchBlendState:
        // Pipeline states are recorded as values rather than as one device object, so their words
        // are passed; the span is empty while the record is not loaded.
        m_buffer->rebind(kind, recorded,
                         recordWords<BlendStateDataManager, PipelineState_Dx9<BlendData>>(object.get()));
        break;
    case CommandBuffer_Dx9::PatchDepthStencilState:
        m_buffer->rebind(kind, recorded,
                         recordWords<DepthStencilStateDataManager, PipelineState_Dx9<DepthStencilData>>(object.get()));
        break;
    case CommandBuffer_Dx9::PatchRasterState:
        m_buffer->rebind(kind, recorded,
                         recordWords<RasterStateDataManager, PipelineState_Dx9<RasterData>>(object.get()));
        break;
    case CommandBuffer_Dx9::PatchTexture: {
        const auto* texture = dynamic_cast<const Texture_Dx9*>(object.get());
        m_buffer->rebind(kind, recorded, texture != nullptr ? texture->d3dTexture() : nullptr);
        break;
    }
    case CommandBuffer_Dx9::PatchSamplerState:
        m_buffer->rebind(kind, recorded,
                         recordWords<SamplerStateDataManager, PipelineState_Dx9<SamplerData>>(object.get()));
        break;
    default:
        break;
    }
}

void CommandBufferPatcher_Dx9::onDeviceLost(Device*)
{
    if (m_buffer) {
        // Direct3D 9 cannot reset a device while default-pool resources are still referenced.
        // Since the registrations stay, later load messages can fill the entries again.
        m_buffer->releaseResources(true);
    }
}

} // namespace Render
