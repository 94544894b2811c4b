#pragma once
#include "core/RefPtr.h"
#include "render/CommandBufferPatcher_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/DrawRecord.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/PipelineState.h"
#include "render/PixelShader.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"
#include "render/VertexShader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Render {

class Batch_Dx9;
class CommandBufferPatchMgr;
class Context;
class Device_Dx9;
class Mesh_Dx9;
class Unit;
struct BlendData;
struct DepthStencilData;
struct RasterData;
struct SamplerData;

// Turns the passes submitted in a frame into command buffers that it appends to the device;
// keeps the pool every Direct3D 9 unit lives in. One per process, made by the first device.
//
// Each pass gets a small buffer of its own (targets, clear, global constants); each batch keeps
// one cached buffer per pass with its units' states and draws, rebuilt only when something that
// went into it changed, and otherwise only given the units' current constants again.
class FrameBuilder_Dx9 {
public:
    // Pass numbers the records can hold: 0..kMaxPasses - 1.
    static constexpr std::int32_t kMaxPasses = 64;
    static constexpr std::uint8_t kNoEntry = 0xFF;
    static constexpr std::int32_t kMaxMeshRecords = 16384;
    static constexpr std::uint32_t kMaxUnits = 131072;
    static constexpr std::uint32_t kMaxTextures = 6;
    // Site code of the builder's reports.
    static constexpr std::uint32_t kReportCode = 0x2108;

    // Shader constants: the start register and the values of consecutive registers (16 bytes each).
    struct ConstantList {
        std::uint32_t startRegister = 0;
        std::vector<const float*> values;
    };

    // A unit's compiled states for one pass.
    struct UnitPassEntry {
        std::int32_t version = -1; // -1: not ready
        std::uint32_t instanceCount = 0;
        // What the entry was built from besides the version sum.
        std::int32_t meshRecord = -1;
        Core::RefPtr<Mesh> mesh;
        Core::RefPtr<Material> material;
        Core::RefPtr<MaterialData> materialData;
        Core::RefPtr<StateSet> variant;
        // Raised on every build, so that the batches holding the unit notice it.
        std::uint64_t stamp = 0;
        Core::RefPtr<PipelineState<RasterData>> raster;
        Core::RefPtr<PipelineState<BlendData>> blend;
        Core::RefPtr<PipelineState<DepthStencilData>> depthStencil;
        Core::RefPtr<VertexShader> vertexShader;
        Core::RefPtr<PixelShader> pixelShader;
        ConstantList vertexConstants;
        ConstantList pixelConstants;
        std::uint32_t firstStage = 0;
        std::uint32_t textureCount = 0;
        std::array<Core::RefPtr<Texture>, kMaxTextures> textures;
        std::array<Core::RefPtr<PipelineState<SamplerData>>, kMaxTextures> samplers;
    };

    struct UnitRecord {
        std::int32_t meshRecord = -1;
        std::array<std::uint8_t, kMaxPasses> passMap;
        std::vector<UnitPassEntry> entries;
        UnitRecord() { passMap.fill(kNoEntry); }
    };

    // What a draw of a mesh needs.
    struct MeshRecord {
        std::int32_t changeCount = -1; // -1: the mesh is not ready
        std::uint16_t instanceCount = 0;
        std::uint16_t streamCount = 0;
        Core::RefPtr<VertexDescriptor> declaration;
        Core::RefPtr<IndexBuffer> indexBuffer;
        std::array<Core::RefPtr<VertexBuffer>, 4> streams;
        std::uint16_t instanceStream = 0;
        DrawRecord draw;
    };

    // A (word index, value) pair: the four floats are copied into the buffer every frame.
    using ConstantPatch = std::pair<std::uint32_t, const float*>;
    using ConstantPatches = std::vector<ConstantPatch>;

    struct BatchPassEntry {
        std::int32_t builtVersion = -1; // -1: rebuild
        std::uint64_t builtStamps = 0;
        Core::RefPtr<CommandBufferPatcher_Dx9> patcher;
        Core::RefPtr<CommandBuffer_Dx9> buffer;
        ConstantPatches patches;
    };

    struct BatchRecord {
        std::uint32_t changeCounter = 0;
        std::array<std::uint8_t, kMaxPasses> passMap;
        std::vector<BatchPassEntry> entries;
        BatchRecord() { passMap.fill(kNoEntry); }
    };

    // One batch in one pass and the sum of its units' versions.
    struct PassTriple {
        Batch_Dx9* batch = nullptr;
        Context* pass = nullptr;
        std::uint32_t sum = 0;
        std::uint64_t stamps = 0;
    };
    // A unit and the first triple of its batch.
    struct UnitPair {
        Unit* unit = nullptr;
        std::size_t triple = 0;
    };

    // What writing units into a buffer goes through.
    struct WriterState {
        Device_Dx9* device = nullptr;
        Context* pass = nullptr;
        CommandBuffer_Dx9* buffer = nullptr;
        FrameBuilder_Dx9* builder = nullptr;
        std::int32_t lastMeshRecord = -1;
        DrawRecord draw;
        std::uint32_t instanceCount = 1;
    };

    FrameBuilder_Dx9();
    ~FrameBuilder_Dx9();
    FrameBuilder_Dx9(const FrameBuilder_Dx9&) = delete;
    FrameBuilder_Dx9& operator=(const FrameBuilder_Dx9&) = delete;

    // Before any pass of the frame is compiled.
    void prepare(const std::vector<Core::RefPtr<Context>>& passes, Device_Dx9* device);
    // Appends the pass's command buffers to the device.
    void compilePass(Context* pass);
    // The global constants and textures of the current pass, through the device's state-set stack.
    void writeShaderConstants(Device_Dx9* device, CommandBuffer_Dx9& buffer);
    // The frame's statistic counters that the builder counts.
    const std::array<std::uint32_t, 23>& counters() const { return m_counters; }

    // The unit's version for the pass; compiles its states when they changed.
    std::int32_t compileUnitState(UnitRecord& record, Context& pass, Unit& unit);
    void compileBatchPass(BatchRecord& record, Batch_Dx9& batch, Context& pass, const PassTriple& triple);
    // True only when every unit was written.
    bool writeUnits(WriterState& state, const std::vector<Core::RefPtr<Unit>>& units, ConstantPatches* patches);
    void bindMesh(WriterState& state, const MeshRecord& record);
    void writeUnitStates(WriterState& state, const UnitPassEntry& entry, ConstantPatches* patches);
    void updateMeshRecord(Mesh_Dx9& mesh);

    // Storage for one unit, or null when the pool is exhausted.
    void* allocUnit();
    void freeUnit(void* unit);
    // The record of a unit living in the pool; null for another unit.
    UnitRecord* unitRecord(const Unit* unit);

    // The number of a new mesh record, or -1 when none is left.
    std::int32_t allocMeshRecord();
    void freeMeshRecord(std::int32_t record);
    const MeshRecord* meshRecord(std::int32_t record) const;
    // The meshes whose records are refreshed at the next frame; a mesh is there at most once.
    void addToRefreshSet(Mesh_Dx9* mesh);
    void removeFromRefreshSet(Mesh_Dx9* mesh);
    bool isInRefreshSet(const Mesh_Dx9* mesh) const;

    // A batch slot with a cleared record.
    std::uint32_t allocBatchSlot();
    void freeBatchSlot(std::uint32_t slot);
    BatchRecord* batchRecord(std::uint32_t slot);

    CommandBufferPatchMgr* patchManager() const { return m_patchManager.get(); }

private:
    // One unit of the pool, its slot number in front of it.
    struct alignas(16) UnitSlot {
        std::uint32_t index;
        std::uint32_t nextFree;
        alignas(16) std::byte storage[256];
    };
    static constexpr std::uint32_t kSlotsPerChunk = 65536 / sizeof(UnitSlot);
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    static UnitSlot* slotOf(const void* unit);
    UnitPassEntry* passEntry(const Unit& unit, std::int32_t passNumber);

    Device_Dx9* m_device = nullptr;
    std::array<std::uint32_t, 23> m_counters{};
    Core::RefPtr<CommandBufferPatchMgr> m_patchManager;

    // Mesh records: stable addresses, freed numbers handed out again oldest first.
    std::deque<MeshRecord> m_meshRecords;
    std::deque<std::int32_t> m_freedMeshRecords;
    std::unordered_set<Mesh_Dx9*> m_refreshSet;

    // The unit pool, grown a chunk at a time, and one record per slot.
    std::vector<std::unique_ptr<UnitSlot[]>> m_unitChunks;
    std::uint32_t m_unitSlotCount = 0;
    std::uint32_t m_freeUnit = kNoSlot;
    std::deque<UnitRecord> m_unitRecords;
    std::uint64_t m_nextStamp = 0;

    std::deque<BatchRecord> m_batchRecords;
    std::deque<std::uint32_t> m_freedBatchSlots;

    // The frame's lists.
    std::vector<PassTriple> m_triples;
    std::vector<UnitPair> m_pairs;
    std::vector<float> m_constantScratch;
    // Pass numbers already reported as beyond the records.
    std::set<std::int32_t> m_reportedPasses;
};

} // namespace Render
