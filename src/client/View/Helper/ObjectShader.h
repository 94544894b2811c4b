#pragma once
#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Render {
class BaseParameter;
class Batch;
class Camera;
class Context;
class Device;
class MatrixParameter;
class RenderTarget;
class StateSet;
class Unit;
class VectorParameter;
} // namespace Render

namespace Client {

// A stack of off-screen layers, each drawn into its own render target by one pass: a full-screen
// quad (on layer 0 only with the layer-0 parameter; on every further layer reading the layer
// before it as "tex0"), then the batches given to the layer. A layer is drawn only when marked
// dirty, and at most one layer per render call, so the work spreads over frames. Main thread only.
class ObjectShader : public Core::ReferencedObjectUnchecked {
public:
    static constexpr std::uint32_t kReportChannel = 8710;
    // g_TextureSize of the pass: width and height of the layers' targets.
    static constexpr float kTextureSize = 512.0f;
    static constexpr const char* kPreviousLayerName = "tex0";

    struct Setup {
        Render::Device* device = nullptr;
        const char* passName = nullptr;
        // The pass's material by its path; none for a pass without material.
        const char* materialName = nullptr;
        std::uint32_t layerCount = 0;
        // Path hashes of the layers' render targets, one per layer.
        std::vector<std::uint32_t> renderTargets;
        std::uint32_t quadMaterial = 0;
        std::uint32_t clearColour = 0;
    };

    ObjectShader();
    ~ObjectShader() override;

    // Makes the pass, the quad, the layers (all dirty) and the pass's matrix and size parameters.
    // Nothing without a device.
    void init(const Setup& setup);
    // Lets go of the device's reset event and of the layers with their targets and batches.
    virtual void release();
    // Draws the first dirty layer that is ready; see the source for the rules.
    virtual void render();
    // Appends the batch to the layer and marks it dirty; none, or a layer past the count, is ignored.
    virtual void addBatch(Render::Batch* batch, std::uint32_t layer);
    // Adds the unit to the layer's first batch and marks the layer dirty; none, or a layer past
    // the count, is ignored.
    virtual void addUnit(Render::Unit* unit, std::uint32_t layer);
    bool anyLayerDirty() const;

    // A unit of an indexed quad in the plane y = height, from (-halfWidth, -halfDepth) to
    // (halfWidth, halfDepth), texture coordinates 0 to 1 across; none without a device.
    Core::RefPtr<Render::Unit> createQuadUnit(float height, float halfWidth, float halfDepth);

    Render::Device* device() const { return m_device.get(); }
    Render::Context* pass() const { return m_pass.get(); }
    // The pass's parameter set.
    Render::StateSet* parameters() const { return m_parameters.get(); }
    Render::Unit* quad() const { return m_quad.get(); }
    Render::Camera* camera() const { return m_camera.get(); }
    std::uint32_t layerCount() const { return static_cast<std::uint32_t>(m_layers.size()); }
    // None past the layer count.
    Render::RenderTarget* layerTarget(std::uint32_t layer) const;
    // Empty past the layer count.
    const std::vector<Core::RefPtr<Render::Batch>>& layerBatches(std::uint32_t layer) const;
    bool isLayerDirty(std::uint32_t layer) const { return layer < m_layers.size() && m_layers[layer].dirty; }

protected:
    struct Layer {
        bool dirty = true;
        std::vector<Core::RefPtr<Render::Batch>> batches;
        Core::RefPtr<Render::RenderTarget> target;
    };

    void markLayerDirty(std::uint32_t layer);
    // Target loaded and every batch ready.
    bool isLayerReady(const Layer& layer) const;

    Core::RefPtr<Render::Device> m_device;
    Core::DelegateBase::ConnectionRef m_resetConnection;
    Core::RefPtr<Render::Context> m_pass;
    Core::RefPtr<Render::StateSet> m_parameters;
    Core::RefPtr<Render::MatrixParameter> m_viewProjection;
    Core::RefPtr<Render::MatrixParameter> m_matrixViewProjection;
    Core::RefPtr<Render::MatrixParameter> m_view;
    Core::RefPtr<Render::MatrixParameter> m_projection;
    Core::RefPtr<Render::VectorParameter> m_textureSize;
    // Free for a subclass's own use; let go of with the object.
    Core::RefPtr<Core::ReferencedObject> m_subclassObject;
    // A subclass's own camera.
    Core::RefPtr<Render::Camera> m_camera;
    Core::RefPtr<Render::Unit> m_quad;
    // Added to the pass when layer 0 draws its quad; without it layer 0 draws no quad.
    Core::RefPtr<Render::BaseParameter> m_layerZeroParameter;
    std::vector<Layer> m_layers;

private:
    void onDeviceReset(Render::Device* device);
    void drawLayer(std::uint32_t index);
};

} // namespace Client
