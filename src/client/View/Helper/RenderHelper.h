#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Camera.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Render {
class Batch;
class Context;
class Device;
class IndexBuffer;
class Material;
class Unit;
} // namespace Render

namespace Client {

// What a view hands the renderer each frame: its passes, the 13 batches its objects fill, which
// batches each pass draws in which order, and per batch the extra batches other producers add
// for the frame (drawn in front of the batch of their index). A frame is clear, fill, submit.
// Main thread only.
class RenderHelper : public Core::ReferencedObjectUnchecked {
public:
    static constexpr std::uint32_t kBatchCount = 13;
    // The index whose extra batches addExtraBatch fills: the town view's sky goes in front of it.
    static constexpr std::uint32_t kExtraBatchIndex = 3;

    // The passes (all enabled, drawing nothing yet) and the batches, made by the device's
    // factory; a type the device cannot make leaves its entries null.
    RenderHelper(Render::Device* device, std::uint32_t passCount);
    ~RenderHelper() override;

    // The pass draws these batches in this order; nothing past the pass count.
    void setPassBatches(const std::vector<std::int32_t>& indices, std::uint32_t pass);
    // Every pass drops its batches, every batch its units, and the extra batches are forgotten.
    void clear();
    // Appends each non-null entry to the extra batches of its index (not counted).
    void addExtraBatches(const std::array<Render::Batch*, kBatchCount>& perBatch);
    // An extra batch in front of batch 3.
    void addExtraBatch(Render::Batch* batch);
    // Fills each enabled pass with its batches (the extra ones of an index first), then hands
    // every pass, enabled or not, to the device in pass order.
    void submit(Render::Device* device);

    std::uint32_t passCount() const { return static_cast<std::uint32_t>(m_passes.size()); }
    // None past the pass count.
    Render::Context* pass(std::uint32_t index) const;
    bool passEnabled(std::uint32_t index) const { return index < m_passEnabled.size() && m_passEnabled[index] != 0; }
    void setPassEnabled(std::uint32_t index, bool enabled);
    const std::array<Core::RefPtr<Render::Batch>, kBatchCount>& batches() const { return m_batches; }
    Render::Batch* batch(std::uint32_t index) const { return index < kBatchCount ? m_batches[index].get() : nullptr; }
    Render::Device* device() const { return m_device.get(); }
    // The extra batches of the frame for the index; none past the batches.
    const std::vector<Render::Batch*>& extraBatches(std::uint32_t index) const;

private:
    std::vector<std::vector<std::int32_t>> m_passBatches;
    Core::RefPtr<Render::Device> m_device;
    std::vector<Core::RefPtr<Render::Context>> m_passes;
    std::vector<std::uint8_t> m_passEnabled;
    std::array<Core::RefPtr<Render::Batch>, kBatchCount> m_batches;
    std::array<std::vector<Render::Batch*>, kBatchCount> m_extraBatches;
};

// A textured quad over the four corners (texture coordinates (0, 1), (1, 1), (1, 0) and (0, 0)
// from corner 0 to corner 3) in the material, its indices the shared quad index buffer; the
// caller owns the unit. None when the device cannot make it.
Core::RefPtr<Render::Unit> createQuadUnit(Render::Device* device, const Render::Vector4& corner0,
                                          const Render::Vector4& corner1, const Render::Vector4& corner2,
                                          const Render::Vector4& corner3, Render::Material* material);

// One vertex of a white textured quad: position and texture coordinate.
struct QuadVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// A unit drawing the four vertices (position, white colour, texture coordinate) named `name` as
// two triangles of the index buffer; the unit has no material. None when the device cannot make
// it.
Core::RefPtr<Render::Unit> createQuadMeshUnit(Render::Device* device, const char* name,
                                              const std::array<QuadVertex, 4>& vertices,
                                              Render::IndexBuffer* indices);

// Red, green, blue and alpha from 0 to 1 as A8R8G8B8; each component × 255 truncated, at most 255.
std::uint32_t packColor(const std::array<float, 4>& colour);

} // namespace Client
