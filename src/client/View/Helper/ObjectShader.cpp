/*
 * Draws a stack of off-screen layers through one shared pass, each layer into its own render
 * target. Adding content or a device reset only sets a layer's dirty flag; render later takes up
 * the lowest dirty layer, and drawLayer refills the pass and submits it. Since a layer reads the
 * target below it, dirtiness spreads upward: with three layers and a change in layer 0, three
 * render calls are needed, one per layer. init has to come first, because until then there are no
 * layers and additions are ignored.
 */
#include "client/View/Helper/ObjectShader.h"

#include "client/View/Helper/RenderHelper.h"
#include "core/Hash.h"
#include "core/Report.h"
#include "platform/render/D3d9.h"
#include "render/Batch.h"
#include "render/Camera.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/Device_Dx9.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "render/TextureParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"

#include <cstdio>
#include <cstring>

namespace Client {

namespace {

constexpr const char* kSourceFile = ".\\View\\Helper\\ObjectShader";
constexpr int kQuadReportLine = 224;

// Two triangles sharing the edge 1–2, for corners given row by row: 0 and 1 on one side, 2 and 3
// on the opposite one. createQuadUnit has to list its corners in this order.
constexpr std::uint16_t kQuadIndices[] = {0, 1, 2, 2, 1, 3};

// layerBatches returns a reference, so its empty answer has to outlive the call.
const std::vector<Core::RefPtr<Render::Batch>> kNoBatches;

} // namespace

ObjectShader::ObjectShader() = default;

ObjectShader::~ObjectShader() = default;

void ObjectShader::init(const Setup& setup)
{
    m_device = setup.device;
    if (!m_device) {
        return;
    }
    // Only the Direct3D 9 device is asked for its reset delegate; with another device the
    // connection stays empty and no reset marks the layers.
    if (auto* dx9 = dynamic_cast<Render::Device_Dx9*>(m_device.get())) {
        m_resetConnection = dx9->resetDelegate().connect(this, &ObjectShader::onDeviceReset);
    }

    m_pass = m_device->create<Render::Context>();
    if (m_pass) {
        const std::uint32_t material =
            setup.materialName != nullptr ? Core::hashString(0, setup.materialName) : 0u;
        m_pass->init(m_device.get(), material, setup.passName, true);
        m_pass->setRenderTargetCount(1);
        m_pass->setClearValues(setup.clearColour, 1.0f, 0);
        m_pass->setDepthStencil(nullptr);
    }

    // Half sizes of 1 span −1 to 1 in x and z. The negative half depth turns the quad over in z:
    // texture coordinate v = 0 lies at z = +1 and v = 1 at z = −1.
    m_quad = createQuadUnit(0.0f, 1.0f, -1.0f);
    if (m_quad) {
        const Core::RefPtr<Render::Material> material = m_device->create<Render::Material>(setup.quadMaterial);
        if (material) {
            material->requestLoad();
        }
        m_quad->setMaterial(material.get());
    }

    // A second init replaces the layers instead of adding to them.
    m_layers.clear();
    m_layers.reserve(setup.layerCount);
    for (std::uint32_t i = 0; i < setup.layerCount; ++i) {
        Layer layer;
        // This first batch belongs to the layer itself and is the one addUnit fills through
        // front(); batches from addBatch line up behind it.
        if (Core::RefPtr<Render::Batch> batch = m_device->create<Render::Batch>()) {
            layer.batches.push_back(std::move(batch));
        }
        // A layer without an entry in the list keeps no target, so it is never ready. As render
        // stops at the first dirty layer, it would also hold up all layers after it; the list
        // therefore needs one hash per layer.
        if (i < setup.renderTargets.size()) {
            layer.target = m_device->create<Render::RenderTarget>(setup.renderTargets[i]);
        }
        m_layers.push_back(std::move(layer));
    }

    // This is the pass's own set, so what drawLayer adds to it later reaches the pass as well.
    // Without a pass the parameters below still exist but belong to no set.
    m_parameters = m_pass ? m_pass->stateSet() : nullptr;
    m_view = Core::makeRef<Render::MatrixParameter>("g_View", kit::identity4());
    m_projection = Core::makeRef<Render::MatrixParameter>("g_Projection", kit::identity4());
    m_viewProjection = Core::makeRef<Render::MatrixParameter>("g_ViewProjection", kit::identity4());
    m_matrixViewProjection = Core::makeRef<Render::MatrixParameter>("gs_MatrixViewProjection", kit::identity4());
    m_textureSize =
        Core::makeRef<Render::VectorParameter>("g_TextureSize", Render::Vector4{kTextureSize, kTextureSize, 0.0f, 0.0f});
    if (m_parameters) {
        m_parameters->add(m_view.get());
        m_parameters->add(m_projection.get());
        m_parameters->add(m_viewProjection.get());
        m_parameters->add(m_matrixViewProjection.get());
        m_parameters->add(m_textureSize.get());
    }
}

// The reset event is dropped first, so no reset reaches the object while its layers go. Pass, quad
// and parameters stay, but with no layers left render draws nothing.
void ObjectShader::release()
{
    m_resetConnection.reset();
    for (Layer& layer : m_layers) {
        layer.target.reset();
        layer.batches.clear();
    }
    m_layers.clear();
}

// Direct3D 9 render targets lose their contents in a reset. Marking layer 0 is enough, because
// render marks the layers after it once it takes that one up.
void ObjectShader::onDeviceReset(Render::Device*) { markLayerDirty(0); }

void ObjectShader::markLayerDirty(std::uint32_t layer)
{
    if (layer < m_layers.size()) {
        m_layers[layer].dirty = true;
    }
}

// Stays true over the several render calls that one change can need, so a caller can use it to
// tell when the stack has settled.
bool ObjectShader::anyLayerDirty() const
{
    for (const Layer& layer : m_layers) {
        if (layer.dirty) {
            return true;
        }
    }
    return false;
}

Render::RenderTarget* ObjectShader::layerTarget(std::uint32_t layer) const
{
    return layer < m_layers.size() ? m_layers[layer].target.get() : nullptr;
}

const std::vector<Core::RefPtr<Render::Batch>>& ObjectShader::layerBatches(std::uint32_t layer) const
{
    return layer < m_layers.size() ? m_layers[layer].batches : kNoBatches;
}

void ObjectShader::addBatch(Render::Batch* batch, std::uint32_t layer)
{
    if (batch == nullptr || layer >= m_layers.size()) {
        return;
    }
    m_layers[layer].batches.emplace_back(batch);
    m_layers[layer].dirty = true;
}

void ObjectShader::addUnit(Render::Unit* unit, std::uint32_t layer)
{
    if (unit == nullptr || layer >= m_layers.size() || m_layers[layer].batches.empty()) {
        return;
    }
    m_layers[layer].batches.front()->add(unit);
    m_layers[layer].dirty = true;
}

// A layer with no batches is ready as soon as its target's texture is loaded. The batches are used
// without a null check because init and addBatch store none that is null.
bool ObjectShader::isLayerReady(const Layer& layer) const
{
    const Render::Texture* texture = layer.target ? layer.target->texture() : nullptr;
    if (texture == nullptr || !texture->isLoaded()) {
        return false;
    }
    for (const Core::RefPtr<Render::Batch>& batch : layer.batches) {
        if (!batch->isReady()) {
            return false;
        }
    }
    return true;
}

// The first dirty layer is taken up: drawn when it and the pass's parameters are ready, else left
// dirty. Every layer after it is marked dirty, since it reads the one before it. A layer that is
// not ready is not drawn at all: its target may have no surface yet, and a layer drawn before its
// batches are ready would pass for finished.
void ObjectShader::render()
{
    if (!m_pass) {
        return;
    }
    // A clean layer that has stopped being ready becomes dirty again here. With layers 0 to 2
    // clean and only 1 not ready, this call draws nothing and leaves 1 and 2 dirty; once 1 is
    // ready, the next call draws it and the one after that draws 2.
    std::vector<bool> ready(m_layers.size());
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        ready[i] = isLayerReady(m_layers[i]);
        if (!ready[i]) {
            m_layers[i].dirty = true;
        }
    }
    bool taken = false;
    for (std::uint32_t i = 0; i < m_layers.size(); ++i) {
        Layer& layer = m_layers[i];
        if (taken) {
            layer.dirty = true;
            continue;
        }
        if (!layer.dirty) {
            continue;
        }
        // Set even when the layer cannot be drawn yet, so that no later layer is drawn from an
        // outdated target in the meantime.
        taken = true;
        if (ready[i]) {
            drawLayer(i);
        }
    }
}

// The pass is shared by all layers, so target and batches are set afresh before each draw. The
// layer's dirty flag falls only after the submit; an early return keeps it and the draw is tried
// again.
void ObjectShader::drawLayer(std::uint32_t index)
{
    Layer& layer = m_layers[index];
    m_pass->setRenderTarget(0, layer.target.get());
    m_pass->clearBatches();
    const Core::RefPtr<Render::Batch> quadBatch = m_device->create<Render::Batch>();
    if (quadBatch) {
        quadBatch->add(m_quad.get());
    }
    if (index == 0) {
        if (m_layerZeroParameter) {
            if (m_parameters) {
                m_parameters->add(m_layerZeroParameter.get());
            }
            m_pass->push(quadBatch.get());
        }
    } else {
        // The index is at least 1 here, so there is a layer before it. The parameter is made for
        // each draw because its texture depends on the index: layer 2 reads the target of layer 1.
        Render::RenderTarget* previous = m_layers[index - 1].target.get();
        const auto texture = Core::makeRef<Render::TextureParameter>(
            kPreviousLayerName, m_device.get(), previous != nullptr ? previous->texture() : nullptr, nullptr);
        if (m_parameters) {
            m_parameters->add(texture.get());
        }
        m_pass->push(quadBatch.get());
    }
    // Nothing has been submitted at this point. The quad already pushed does no harm, as the next
    // drawLayer clears the pass's batches first.
    if (m_parameters && !m_parameters->isReady()) {
        return;
    }
    // Pushed after the quad, in the order they were added, with the layer's own batch first.
    for (const Core::RefPtr<Render::Batch>& batch : layer.batches) {
        m_pass->push(batch.get());
    }
    m_device->submit(m_pass.get());
    layer.dirty = false;
}

Core::RefPtr<Render::Unit> ObjectShader::createQuadUnit(float height, float halfWidth, float halfDepth)
{
    Core::raiseReport(kReportChannel, kSourceFile, kQuadReportLine, "Client::ObjectShader::createQuadUnit",
                      "height:%g halfWidth:%g halfDepth%g", static_cast<double>(height),
                      static_cast<double>(halfWidth), static_cast<double>(halfDepth));
    if (!m_device) {
        return {};
    }
    char name[32];
    std::snprintf(name, sizeof name, "ObjectShader%08x", 0u);
    const Core::RefPtr<Render::IndexBuffer> indices = m_device->createIndexBuffer(name, 6, false, 0);
    if (!indices) {
        return {};
    }
    if (void* bytes = indices->lock(0, sizeof kQuadIndices, 0)) {
        std::memcpy(bytes, kQuadIndices, sizeof kQuadIndices);
        indices->unlock();
    }
    // A positive half depth puts v = 0 at the lower z, a negative one at the higher z, as init
    // uses it.
    Core::RefPtr<Render::Unit> unit = createQuadMeshUnit(m_device.get(), name,
                                                         {QuadVertex{-halfWidth, height, -halfDepth, 0.0f, 0.0f},
                                                          QuadVertex{halfWidth, height, -halfDepth, 1.0f, 0.0f},
                                                          QuadVertex{-halfWidth, height, halfDepth, 0.0f, 1.0f},
                                                          QuadVertex{halfWidth, height, halfDepth, 1.0f, 1.0f}},
                                                         indices.get());
    return unit;
}

} // namespace Client
