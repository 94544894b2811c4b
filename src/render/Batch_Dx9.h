#pragma once
#include "core/RefPtr.h"
#include "render/Batch.h"
#include "render/FrameBuilder_Dx9.h"

#include <cstdint>
#include <vector>

namespace Render {

class BaseParameter;
class Device;
class Mesh;
class PixelShader;
class StateSet;
class VertexInstanceShaderParameter;

// Whether two units can be drawn by one instanced draw with the instance shader: the same mesh
// (not itself instanced) and material, as many parameters, and every parameter either shader
// uses equal in both (the instanced ones only of the same kind).
bool canInstanceTogether(const Unit& a, const Unit& b, const VertexInstanceShaderParameter* instanceShader,
                         const PixelShader* pixelShader);

// The Direct3D 9 batch: holds a frame-builder slot with its cached command buffers, and can group
// identical units into hardware-instanced draws.
class Batch_Dx9 final : public Batch {
public:
    // The device's creator of "Render::Batch".
    static Core::ReferencedObject* create(Device* device, std::uint32_t argument);

    Batch_Dx9();
    ~Batch_Dx9() override;

    // Also empties the instanced list; the change counter moves by 1000.
    void clear() override;
    // The change counter moves by 1.
    void add(Unit* unit) override;
    // Flags: 1 sort by (material, mesh, unit), 2 the instance data is static, 4 build the
    // instancing. False (and no instanced list) when a unit or shader is not ready.
    bool buildInstancing(std::uint32_t flags, Device* device) override;

    // Writes the units to draw into the state's buffer, without constant patches.
    void write(FrameBuilder_Dx9::WriterState& state);
    // Appends (unit, triple) for each unit to draw this frame; refreshes the instance data first
    // unless it is static.
    void collect(std::vector<FrameBuilder_Dx9::UnitPair>& list, std::size_t triple);

    // The units to draw: the instanced list when in use, else the units.
    const std::vector<Core::RefPtr<Unit>>& drawList() const { return m_useInstanced ? m_output : m_units; }
    // The units the last collect gave: the instanced list unless an instance buffer was not loaded.
    const std::vector<Core::RefPtr<Unit>>& collectedList() const { return m_collectedInstanced ? m_output : m_units; }
    const std::vector<Core::RefPtr<Unit>>& outputList() const { return m_output; }
    bool usesInstancedList() const { return m_useInstanced; }
    std::uint32_t changeCounter() const { return m_changeCounter; }
    std::uint32_t slot() const { return m_slot; }

private:
    struct InstancingRecord {
        std::uint32_t stream = 0;
        std::uint32_t count = 0;
        std::uint32_t stride = 0;
        Core::RefPtr<Mesh> mesh;
        // In instance-major order.
        std::vector<Core::RefPtr<BaseParameter>> parameters;
        // The bytes each parameter of an instance takes.
        std::vector<std::uint32_t> slots;
    };

    static void writeInstanceData(const InstancingRecord& record, std::uint8_t* bytes, std::size_t size);

    void releaseInstancing();
    bool buildRun(std::size_t first, std::size_t count, const VertexInstanceShaderParameter& shader, Device* device);

    std::uint32_t m_changeCounter = 0;
    std::uint32_t m_slot = 0;
    bool m_hasSlot = false;
    bool m_useInstanced = false;
    bool m_refreshEveryFrame = false;
    bool m_collectedInstanced = false;
    std::vector<Core::RefPtr<Unit>> m_output;
    std::vector<InstancingRecord> m_instancing;
};

} // namespace Render
