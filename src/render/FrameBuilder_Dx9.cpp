/*
 * Turns the submitted passes of a frame into command buffers and rebuilds just what changed since
 * the frame before. prepare comes first: it refreshes queued mesh records, groups the batches with
 * their passes, resolves the states of the units per pass and builds or patches a command buffer
 * for a batch in a pass. compilePass then writes a short buffer with the pass's targets, clear and
 * global constants and hands it to the device, followed by the batch buffers that prepare left in
 * the records. Units, meshes and batches own pooled records found by slot number, and the versions
 * and stamps in them decide between reuse and rebuild. The device set in prepare and the scratch
 * array for constants are shared by the steps, so two frames cannot be compiled at once.
 */
#include "render/FrameBuilder_Dx9.h"

#include "core/Report.h"
#include "render/Batch_Dx9.h"
#include "render/CommandBufferPatchMgr.h"
#include "render/CommandBufferPatcher_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSetStack.h"
#include "render/Device_Dx9.h"
#include "render/IndexBuffer_Dx9.h"
#include "render/Mesh_Dx9.h"
#include "render/RefParameter.h"
#include "render/RenderTarget_Dx9.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/ShaderBindings.h"
#include "render/ShaderConstantTable.h"
#include "render/TextureFormat.h"
#include "render/Texture_Dx9.h"
#include "render/Unit_Dx9.h"
#include "render/VertexBuffer_Dx9.h"
#include "render/VertexDescriptor_Dx9.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace Render {

namespace {

constexpr const char* kFunction = "Render::FrameBuilder_Dx9::compilePass";

// Clear flags of the clear command.
constexpr std::uint32_t kClearTarget = 1;
constexpr std::uint32_t kClearDepth = 2;
constexpr std::uint32_t kClearStencil = 4;

// The Direct3D instance-data flag with a divider of 1: the stream advances by one element per
// instance.
constexpr std::uint32_t kInstanceDataFrequency = 0x80000001u;
// The Direct3D indexed-data flag; bindMesh combines it with the instance count, which repeats the
// geometry that many times.
constexpr std::uint32_t kIndexedDataFrequency = 0x40000000u;

// Guards the indexing of the pass maps and of the per-pass arrays in prepare, which have room for
// kMaxPasses numbers from 0.
bool validPassNumber(std::int32_t number) { return number >= 0 && number < FrameBuilder_Dx9::kMaxPasses; }

// The resource a reference parameter of the stack holds under the name; null when there is none
// or it is of another kind.
template <class Parameter>
typename Parameter::ValueType* resolve(const StateSetStack& stack, const char* name)
{
    // A null name gives a null pointer, and dynamic_cast passes null through, so one test covers
    // no name, no parameter and a parameter of another type.
    const auto* parameter = dynamic_cast<const Parameter*>(name != nullptr ? stack.find(name) : nullptr);
    return parameter != nullptr ? parameter->getValue() : nullptr;
}

// Null counts as not loaded, so a state that is absent and one that is still loading both make a
// unit not ready.
template <class Object>
bool loaded(const Object* object)
{
    return object != nullptr && object->isLoaded();
}

std::uint32_t pathHashOf(const Core::ResourceBase* resource) { return resource != nullptr ? resource->id() : 0u; }

} // namespace

FrameBuilder_Dx9::FrameBuilder_Dx9() : m_patchManager(Core::makeRef<CommandBufferPatchMgr>())
{
    // Starting capacities that spare the first frames repeated growth; they are not limits.
    m_triples.reserve(128);
    m_pairs.reserve(32768);
}

FrameBuilder_Dx9::~FrameBuilder_Dx9() = default;

// --- Pools ---

FrameBuilder_Dx9::UnitSlot* FrameBuilder_Dx9::slotOf(const void* unit)
{
    // Steps back from the storage to the slot around it. This holds just for an address that
    // allocUnit returned, so the pool's units must not be created anywhere else.
    auto* bytes = static_cast<std::byte*>(const_cast<void*>(unit));
    return reinterpret_cast<UnitSlot*>(bytes - offsetof(UnitSlot, storage));
}

// Returns raw storage for one unit, or null once kMaxUnits slots are in use and none is free. The
// caller constructs the unit in it.
void* FrameBuilder_Dx9::allocUnit()
{
    static_assert(sizeof(Unit_Dx9) <= sizeof(UnitSlot::storage), "a unit fits its pool slot");
    static_assert(alignof(Unit_Dx9) <= 16, "a unit's slot is aligned for it");
    UnitSlot* slot = nullptr;
    // A freed slot is taken first, the last one freed at the head of the list. It keeps its index,
    // so its record already exists.
    if (m_freeUnit != kNoSlot) {
        const std::uint32_t index = m_freeUnit;
        slot = &m_unitChunks[index / kSlotsPerChunk][index % kSlotsPerChunk];
        m_freeUnit = slot->nextFree;
    } else {
        if (m_unitSlotCount >= kMaxUnits) {
            return nullptr;
        }
        const std::uint32_t index = m_unitSlotCount++;
        // The chunks are separate arrays, so adding one moves no existing slot and the addresses
        // of live units stay valid. The slot whose index equals kSlotsPerChunk is slot 0 of chunk
        // 1.
        if (index / kSlotsPerChunk >= m_unitChunks.size()) {
            m_unitChunks.push_back(std::make_unique<UnitSlot[]>(kSlotsPerChunk));
        }
        slot = &m_unitChunks[index / kSlotsPerChunk][index % kSlotsPerChunk];
        slot->index = index;
        if (index >= m_unitRecords.size()) {
            m_unitRecords.resize(index + 1);
        }
    }
    slot->nextFree = kNoSlot;
    // A reused slot must not inherit the compiled states of the unit that lived in it before.
    m_unitRecords[slot->index] = UnitRecord();
    return slot->storage;
}

void FrameBuilder_Dx9::freeUnit(void* unit)
{
    if (unit == nullptr) {
        return;
    }
    UnitSlot* slot = slotOf(unit);
    // Clearing the record now drops the references its entries hold, instead of keeping those
    // resources until the slot is used again.
    m_unitRecords[slot->index] = UnitRecord();
    slot->nextFree = m_freeUnit;
    m_freeUnit = slot->index;
}

FrameBuilder_Dx9::UnitRecord* FrameBuilder_Dx9::unitRecord(const Unit* unit)
{
    // The cast also rejects null. Units of another type have no pool slot in front of them, so
    // slotOf must not be applied to them.
    if (dynamic_cast<const Unit_Dx9*>(unit) == nullptr) {
        return nullptr;
    }
    return &m_unitRecords[slotOf(unit)->index];
}

// Hands out the number that has been free the longest, else appends a record; -1 when
// kMaxMeshRecords exist and none is free.
std::int32_t FrameBuilder_Dx9::allocMeshRecord()
{
    std::int32_t number;
    if (!m_freedMeshRecords.empty()) {
        number = m_freedMeshRecords.front();
        m_freedMeshRecords.pop_front();
    } else {
        number = static_cast<std::int32_t>(m_meshRecords.size());
        if (number >= kMaxMeshRecords) {
            return -1;
        }
        m_meshRecords.emplace_back();
    }
    m_meshRecords[static_cast<std::size_t>(number)] = MeshRecord();
    return number;
}

// Numbers out of range, such as the -1 of a failed allocation, are ignored. A number must be freed
// once per allocation: queued twice, it would be given to two meshes.
void FrameBuilder_Dx9::freeMeshRecord(std::int32_t record)
{
    if (record < 0 || static_cast<std::size_t>(record) >= m_meshRecords.size()) {
        return;
    }
    m_meshRecords[static_cast<std::size_t>(record)] = MeshRecord();
    m_freedMeshRecords.push_back(record);
}

const FrameBuilder_Dx9::MeshRecord* FrameBuilder_Dx9::meshRecord(std::int32_t record) const
{
    if (record < 0 || static_cast<std::size_t>(record) >= m_meshRecords.size()) {
        return nullptr;
    }
    return &m_meshRecords[static_cast<std::size_t>(record)];
}

// Queues the mesh for the next prepare, which copies its data into its record and empties the set.
// The set holds plain pointers, so a mesh must be removed from it before it is destroyed.
void FrameBuilder_Dx9::addToRefreshSet(Mesh_Dx9* mesh) { m_refreshSet.insert(mesh); }
void FrameBuilder_Dx9::removeFromRefreshSet(Mesh_Dx9* mesh) { m_refreshSet.erase(mesh); }
bool FrameBuilder_Dx9::isInRefreshSet(const Mesh_Dx9* mesh) const
{
    return m_refreshSet.count(const_cast<Mesh_Dx9*>(mesh)) != 0;
}

// Works like the mesh records, oldest free slot first, but without an upper limit, so it has no
// failure value.
std::uint32_t FrameBuilder_Dx9::allocBatchSlot()
{
    std::uint32_t slot;
    if (!m_freedBatchSlots.empty()) {
        slot = m_freedBatchSlots.front();
        m_freedBatchSlots.pop_front();
    } else {
        slot = static_cast<std::uint32_t>(m_batchRecords.size());
        m_batchRecords.emplace_back();
    }
    m_batchRecords[slot] = BatchRecord();
    return slot;
}

void FrameBuilder_Dx9::freeBatchSlot(std::uint32_t slot)
{
    if (slot >= m_batchRecords.size()) {
        return;
    }
    m_batchRecords[slot] = BatchRecord();
    m_freedBatchSlots.push_back(slot);
}

FrameBuilder_Dx9::BatchRecord* FrameBuilder_Dx9::batchRecord(std::uint32_t slot)
{
    return slot < m_batchRecords.size() ? &m_batchRecords[slot] : nullptr;
}

// --- Mesh records ---

void FrameBuilder_Dx9::updateMeshRecord(Mesh_Dx9& mesh)
{
    const MeshRecord* existing = meshRecord(mesh.meshRecord());
    if (existing == nullptr) {
        return;
    }
    MeshRecord& record = m_meshRecords[static_cast<std::size_t>(mesh.meshRecord())];
    // The -1 marks the record as unusable: writeUnits leaves out the units that need it and
    // reports the batch as incomplete. It also differs from the mesh's ordinary counts, so the
    // data is copied once the mesh is ready again.
    if (!mesh.isReady()) {
        record.changeCount = -1;
        return;
    }
    const auto changeCount = static_cast<std::int32_t>(mesh.changeCount());
    // An equal count means that the copied fields are still current.
    if (record.changeCount == changeCount) {
        return;
    }
    ++m_counters[CommandBuffer_Dx9::CacheMeshUpdated];
    record.changeCount = changeCount;
    record.instanceCount = static_cast<std::uint16_t>(mesh.instanceCount());
    record.streamCount = static_cast<std::uint16_t>(mesh.streamCount());
    record.instanceStream = static_cast<std::uint16_t>(mesh.instanceStream());
    record.draw = DrawRecord();
    record.draw.primitiveType = static_cast<std::uint16_t>(mesh.primitiveType());
    // The record describes a single draw, so it takes the first part of the mesh. A mesh without
    // parts keeps a primitive count of 0.
    if (!mesh.parts().empty()) {
        const Mesh::Part& part = mesh.parts().front();
        record.draw.baseVertex = static_cast<std::uint16_t>(part.baseVertex);
        // Storing the count less one lets 65536 vertices fit 16 bits, as 65535.
        record.draw.vertexCountMinusOne = static_cast<std::uint16_t>(part.vertexCount - 1);
        record.draw.startIndex = static_cast<std::uint16_t>(part.startIndex);
        record.draw.primitiveCount = static_cast<std::uint16_t>(part.primitiveCount);
    }
    // Overrides the start index of the part, since kNoIndices is what marks a draw without an
    // index buffer.
    if (mesh.indexBuffer() == nullptr) {
        record.draw.startIndex = DrawRecord::kNoIndices;
    }
    record.indexBuffer = mesh.indexBuffer();
    record.declaration = mesh.vertexDeclaration();
    for (std::uint32_t i = 0; i < record.streams.size(); ++i) {
        record.streams[i] = mesh.stream(i);
    }
}

// --- The frame ---

void FrameBuilder_Dx9::prepare(const std::vector<Core::RefPtr<Context>>& passes, Device_Dx9* device)
{
    m_device = device;
    m_counters.fill(0);

    // The records must be current before the batches are written below, because bindMesh reads the
    // records and not the meshes.
    for (Mesh_Dx9* mesh : m_refreshSet) {
        updateMeshRecord(*mesh);
    }
    m_refreshSet.clear();

    // Every (batch, pass) of the frame, grouped by batch.
    m_triples.clear();
    // Passes with a number out of range take no part here; compilePass reports them. The last two
    // fields of a triple are the running sums of unit versions and stamps.
    for (const auto& pass : passes) {
        if (!pass || !validPassNumber(pass->passNumber())) {
            continue;
        }
        for (const auto& batch : pass->batches()) {
            if (auto* dx9 = dynamic_cast<Batch_Dx9*>(batch.get())) {
                m_triples.push_back(PassTriple{dx9, pass.get(), 0, 0});
            }
        }
    }
    // The sort only brings equal batches together. It does not affect the drawing order, which
    // compilePass takes from the pass's own list of batches. std::less gives a total order even
    // for unrelated pointers.
    std::sort(m_triples.begin(), m_triples.end(), [](const PassTriple& a, const PassTriple& b) {
        return std::less<const Batch_Dx9*>()(a.batch, b.batch);
    });
    // A null batch ends the list, so the loops below can run to the end of a group without testing
    // the size. It is added after the sort to stay last.
    m_triples.push_back(PassTriple{});

    // Every unit to draw with the first triple of its batch, grouped by unit.
    m_pairs.clear();
    for (std::size_t i = 0; m_triples[i].batch != nullptr;) {
        Batch_Dx9* batch = m_triples[i].batch;
        // The batch is collected once however many passes draw it, and its units get the index of
        // its first triple. With triples A/pass 0, A/pass 2, B/pass 0, the calls receive 0 for A
        // and 2 for B.
        batch->collect(m_pairs, i);
        while (m_triples[i].batch == batch) {
            ++i;
        }
    }
    std::sort(m_pairs.begin(), m_pairs.end(),
              [](const UnitPair& a, const UnitPair& b) { return std::less<const Unit*>()(a.unit, b.unit); });
    // As with the triples, a null unit ends the list and is added after the sort.
    m_pairs.push_back(UnitPair{nullptr, 0});

    // Each unit's version once per pass, added to every triple of the batches holding it.
    for (std::size_t i = 0; m_pairs[i].unit != nullptr;) {
        Unit* unit = m_pairs[i].unit;
        UnitRecord* record = unitRecord(unit);
        // Results for this one unit by pass number. A unit in batches A and B, both drawn in pass
        // 0, is compiled once, and its version is added to both triples.
        std::array<bool, kMaxPasses> known{};
        std::array<std::int32_t, kMaxPasses> versions{};
        std::array<std::uint64_t, kMaxPasses> stamps{};
        for (; m_pairs[i].unit == unit; ++i) {
            const Batch_Dx9* batch = m_triples[m_pairs[i].triple].batch;
            for (std::size_t t = m_pairs[i].triple; m_triples[t].batch == batch; ++t) {
                PassTriple& triple = m_triples[t];
                const auto number = static_cast<std::size_t>(triple.pass->passNumber());
                if (!known[number]) {
                    known[number] = true;
                    versions[number] = record != nullptr ? compileUnitState(*record, *triple.pass, *unit) : -1;
                    // Looked up after the compile, because compileUnitState may have just created
                    // the entry.
                    const UnitPassEntry* entry = record != nullptr ? passEntry(*unit, triple.pass->passNumber()) : nullptr;
                    stamps[number] = entry != nullptr ? entry->stamp : 0;
                }
                // The sums wrap and do not depend on order, so the order of equal units after the
                // sort is irrelevant. A failed unit's -1 lowers the sum by one: versions 7 and -1
                // give 6.
                triple.sum += static_cast<std::uint32_t>(versions[number]);
                triple.stamps += stamps[number];
            }
        }
        // writeUnits finds the mesh through this number, so it is set before the batches are
        // compiled below; -1 stands for a unit without a Mesh_Dx9.
        if (record != nullptr) {
            const auto* mesh = dynamic_cast<const Mesh_Dx9*>(unit->mesh());
            record->meshRecord = mesh != nullptr ? mesh->meshRecord() : -1;
        }
    }

    const Batch_Dx9* current = nullptr;
    BatchRecord* record = nullptr;
    for (const PassTriple& triple : m_triples) {
        if (triple.batch == nullptr) {
            break;
        }
        // The triples are grouped by batch, so the record is looked up just when the batch
        // changes.
        if (triple.batch != current) {
            current = triple.batch;
            record = batchRecord(triple.batch->slot());
            if (record != nullptr) {
                record->changeCounter = triple.batch->changeCounter();
            }
        }
        if (record != nullptr) {
            compileBatchPass(*record, *triple.batch, *triple.pass, triple);
        }
    }
}

// Null when the unit has no record, the number is out of range or the unit has not been compiled
// for that pass.
FrameBuilder_Dx9::UnitPassEntry* FrameBuilder_Dx9::passEntry(const Unit& unit, std::int32_t passNumber)
{
    UnitRecord* record = unitRecord(&unit);
    if (record == nullptr || !validPassNumber(passNumber)) {
        return nullptr;
    }
    const std::uint8_t index = record->passMap[static_cast<std::size_t>(passNumber)];
    return index != kNoEntry ? &record->entries[index] : nullptr;
}

// Brings the unit's entry for this pass up to date and returns its version, or -1 when something
// the unit needs is missing or not loaded. If the version and inputs match the entry, it returns
// at once; otherwise it pushes the state sets, resolves the states through the stack and pops the
// sets again.
std::int32_t FrameBuilder_Dx9::compileUnitState(UnitRecord& record, Context& pass, Unit& unit)
{
    Device_Dx9* device = m_device;
    const std::int32_t passNumber = pass.passNumber();
    if (device == nullptr || !validPassNumber(passNumber)) {
        return -1;
    }
    const StateSet* defaults = device->getDefaultStateSet();
    const auto* mesh = dynamic_cast<const Mesh_Dx9*>(unit.mesh());
    Material* material = unit.material();
    MaterialData* materialData = material != nullptr ? MaterialDataManager::dataOf(*material) : nullptr;
    // The material may hold a state set of its own for the pass name; without one the variant
    // stays null and adds nothing.
    StateSet* variant = materialData != nullptr ? materialData->find(pass.passName()) : nullptr;
    StateSet* unitSet = unit.stateSet();

    // Wrapping sums: only equality matters.
    std::uint32_t version =
        (static_cast<std::uint32_t>(defaults != nullptr ? defaults->revision() : 0) + Device_Dx9::shaderRebuildCount()) %
        256u;
    // With a default revision of 250 and 10 shader rebuilds the base is 260 % 256 = 4. A mesh
    // count of 3, a pass revision of 1 and a unit revision of 2 then give version 10.
    version += mesh != nullptr ? mesh->changeCount() : 0u;
    version += static_cast<std::uint32_t>(pass.stateSet() != nullptr ? pass.stateSet()->revision() : 0);
    version += static_cast<std::uint32_t>(unitSet != nullptr ? unitSet->revision() : 0);
    version += static_cast<std::uint32_t>(variant != nullptr ? variant->revision() : 0);
    const auto newVersion = static_cast<std::int32_t>(version);

    std::uint8_t& index = record.passMap[static_cast<std::size_t>(passNumber)];
    // First compile for this pass: the map gets the position of a new entry. Its version starts
    // one below the current one, say 9 for 10, so the comparison below cannot match an empty
    // entry.
    if (index == kNoEntry) {
        index = static_cast<std::uint8_t>(record.entries.size());
        record.entries.emplace_back();
        record.entries.back().version = static_cast<std::int32_t>(version - 1);
    }
    UnitPassEntry& entry = record.entries[index];
    const std::uint32_t instanceCount = mesh != nullptr ? mesh->instanceCount() : 0;
    const std::int32_t meshNumber = mesh != nullptr ? mesh->meshRecord() : -1;
    // Besides the sums, the mesh record and material it was built from: after a swap or a wrap
    // the sums can meet again.
    if (entry.version == newVersion && entry.instanceCount == instanceCount && entry.meshRecord == meshNumber &&
        entry.mesh.get() == unit.mesh() && entry.material.get() == material && entry.materialData.get() == materialData &&
        entry.variant.get() == variant) {
        return newVersion;
    }

    ++m_counters[CommandBuffer_Dx9::CacheUnitUpdated];
    StateSetStack* stack = device->getStateSetStack();
    std::size_t pushed = 0;
    if (stack != nullptr) {
        // Pushed from the general to the specific: the pass, the material's variant, then the
        // unit's own set on top. The count of sets pushed is kept because any of them may be null.
        for (StateSet* set : {pass.stateSet(), variant, unitSet}) {
            if (set != nullptr) {
                stack->push(set);
                ++pushed;
            }
        }
    }
    // Starting from an empty entry leaves no state of the last compile behind if this one stops
    // halfway.
    entry = UnitPassEntry();
    entry.version = newVersion;
    entry.instanceCount = instanceCount;
    entry.meshRecord = meshNumber;
    // The entry holds references to its inputs, so while it exists no new object can appear at one
    // of their addresses and pass for the old one in the comparison above.
    entry.mesh = unit.mesh();
    entry.material = material;
    entry.materialData = materialData;
    entry.variant = variant;
    // A new number for each recompile. If a unit's version is 5 before and after a swap, its stamp
    // still moves, say from 12 to 13, and the batch sees that its buffer is out of date.
    entry.stamp = ++m_nextStamp;

    // From here each step runs only if the ones before it succeeded. A unit without a material can
    // be ready, but one whose material is still loading cannot.
    bool ready = stack != nullptr && (material == nullptr || material->isLoaded());
    if (ready) {
        entry.raster = resolve<RasterStateParameter>(*stack, device->defaultParameterName(Device_Dx9::RasterStateParameter));
        entry.blend = resolve<BlendStateParameter>(*stack, device->defaultParameterName(Device_Dx9::BlendStateParameter));
        entry.depthStencil = resolve<DepthStencilStateParameter>(
            *stack, device->defaultParameterName(Device_Dx9::DepthStencilStateParameter));
        ready = loaded(entry.raster.get()) && loaded(entry.blend.get()) && loaded(entry.depthStencil.get());
    }
    if (ready) {
        // An instanced mesh prefers the instance vertex shader. If the stack has none, the plain
        // vertex shader below is used.
        if (instanceCount >= 1) {
            entry.vertexShader = resolve<VertexShaderParameter>(
                *stack, device->defaultParameterName(Device_Dx9::VertexInstanceShaderParameter));
        }
        if (!entry.vertexShader) {
            entry.vertexShader =
                resolve<VertexShaderParameter>(*stack, device->defaultParameterName(Device_Dx9::VertexShaderParameter));
        }
        ready = loaded(entry.vertexShader.get());
    }
    if (ready) {
        entry.pixelShader =
            resolve<PixelShaderParameter>(*stack, device->defaultParameterName(Device_Dx9::PixelShaderParameter));
        ready = loaded(entry.pixelShader.get());
    }
    // Tested first because the shader pointers are dereferenced here, and they are known to be set
    // only when the unit is ready so far.
    const VertexShaderData* vertexData =
        ready ? VertexShaderDataManager::dataOf(static_cast<const VertexShader_Dx9&>(*entry.vertexShader)) : nullptr;
    const PixelShaderData* pixelData =
        ready ? PixelShaderDataManager::dataOf(static_cast<const PixelShader_Dx9&>(*entry.pixelShader)) : nullptr;
    ready = vertexData != nullptr && pixelData != nullptr;
    if (ready) {
        ShaderBindings::ConstantValues constants;
        ShaderBindings::buildConstantValues(constants, vertexData->ownTable, *stack);
        // The values are pointers to four floats each, not copies, so later frames can read the
        // current numbers through them. What they point to must outlive the entry's use.
        entry.vertexConstants.startRegister = constants.baseRegister;
        entry.vertexConstants.values = std::move(constants.values);
        ShaderBindings::buildConstantValues(constants, pixelData->ownTable, *stack);
        entry.pixelConstants.startRegister = constants.baseRegister;
        entry.pixelConstants.values = std::move(constants.values);

        ShaderBindings::TextureBindings textures;
        ShaderBindings::buildTextureBindings(textures, pixelData->ownTable, *stack);
        entry.firstStage = textures.firstStage;
        // The entry's texture and sampler arrays hold kMaxTextures elements; bindings beyond that
        // are dropped.
        entry.textureCount = std::min<std::uint32_t>(textures.count, kMaxTextures);
        const auto* defaultSampler = dynamic_cast<PipelineState<SamplerData>*>(
            device->dataManager(Device_Dx9::SamplerStateManager)->defaultResource());
        for (std::uint32_t i = 0; i < entry.textureCount && ready; ++i) {
            const ShaderBindings::TextureBinding& binding = textures.bindings[i];
            // A stage without a texture does not hold the unit back; its slot stays null and
            // writeUnitStates unbinds the stage.
            if (binding.texture == nullptr) {
                continue;
            }
            entry.textures[i] = binding.texture;
            // A texture bound without a sampler uses the sampler manager's default. If that is
            // missing too, the unit is not ready.
            entry.samplers[i] = binding.sampler != nullptr ? binding.sampler
                                                           : const_cast<PipelineState<SamplerData>*>(defaultSampler);
            ready = loaded(entry.textures[i].get()) && loaded(entry.samplers[i].get());
        }
    }

    // Runs after a failure as well, so the stack is left as it was found.
    for (; pushed > 0; --pushed) {
        stack->pop();
    }
    if (!ready) {
        ++m_counters[CommandBuffer_Dx9::UnitNotReady];
        // A version of -1 keeps the unit out of the command buffers and does not match an ordinary
        // sum, so the compile is tried again in the next frame.
        entry.version = -1;
    }
    return entry.version;
}

// Brings the command buffer of one batch in one pass up to date. If the version and stamps match
// the last build, just the constants are rewritten in place; otherwise the whole buffer is written
// again.
void FrameBuilder_Dx9::compileBatchPass(BatchRecord& record, Batch_Dx9& batch, Context& pass, const PassTriple& triple)
{
    ++m_counters[CommandBuffer_Dx9::CacheBatchUpdated];
    // Combines the units' versions with the batch's own counter: units at 10 and 7 with a counter
    // of 3 give 20.
    const auto version = static_cast<std::int32_t>(triple.sum + batch.changeCounter());
    const auto number = static_cast<std::size_t>(pass.passNumber());
    std::uint8_t& index = record.passMap[number];
    if (index == kNoEntry) {
        index = static_cast<std::uint8_t>(record.entries.size());
        record.entries.emplace_back();
        record.entries.back().builtVersion = static_cast<std::int32_t>(static_cast<std::uint32_t>(version) - 1);
    }
    BatchPassEntry& entry = record.entries[index];
    // A failed build left -1 here. As the sum can wrap to -1 itself, the mark is replaced by a
    // value that differs from the current version and forces a build.
    if (entry.builtVersion == -1) {
        entry.builtVersion = static_cast<std::int32_t>(static_cast<std::uint32_t>(version) - 1);
    }
    if (entry.builtVersion == version && entry.builtStamps == triple.stamps && entry.buffer) {
        ++m_counters[CommandBuffer_Dx9::CbPatched];
        auto* words = const_cast<std::uint32_t*>(entry.buffer->words().data());
        // Each patch pairs a word position in the buffer with the source of four floats. Constants
        // can therefore change from frame to frame without raising a revision or causing a
        // rebuild.
        for (const ConstantPatch& patch : entry.patches) {
            std::memcpy(words + patch.first, patch.second, 4 * sizeof(float));
        }
        return;
    }

    entry.builtVersion = version;
    entry.builtStamps = triple.stamps;
    // The units whose states were compiled for this frame.
    const std::vector<Core::RefPtr<Unit>>& units = batch.collectedList();
    // The buffer and its patcher are made once and reused by later builds of this entry.
    if (!entry.buffer) {
        entry.buffer = Core::makeRef<CommandBuffer_Dx9>();
        entry.buffer->reserve(128 * units.size());
        entry.patcher = Core::makeRef<CommandBufferPatcher_Dx9>(m_device, m_patchManager.get());
    }
    entry.buffer->reset();
    // The positions refer to the contents just discarded; kept, they would overwrite unrelated
    // words of the new buffer.
    entry.patches.clear();
    ++m_counters[CommandBuffer_Dx9::CbBuild];
    WriterState state;
    state.device = m_device;
    state.pass = &pass;
    state.buffer = entry.buffer.get();
    state.builder = this;
    if (writeUnits(state, units, &entry.patches)) {
        // The buffer registers the resources it now holds.
        entry.patcher->setCommandBuffer(nullptr);
        entry.patcher->setCommandBuffer(entry.buffer.get());
    } else {
        // The buffer still contains the units that were ready, and compilePass still replays it.
        // The -1 makes the next prepare build it again.
        entry.builtVersion = -1;
    }
}

// Writes the units in list order and returns false if one had to be left out. The others are still
// written, so one resource that is loading does not hide the whole batch.
bool FrameBuilder_Dx9::writeUnits(WriterState& state, const std::vector<Core::RefPtr<Unit>>& units,
                                  ConstantPatches* patches)
{
    bool complete = true;
    for (const auto& unit : units) {
        const UnitPassEntry* entry = state.pass != nullptr ? passEntry(*unit, state.pass->passNumber()) : nullptr;
        if (entry == nullptr || entry->version == -1) {
            complete = false;
            continue;
        }
        const UnitRecord* record = unitRecord(unit.get());
        // Consecutive units with the same mesh share one binding. A negative number always enters
        // the branch, where the lookup finds no record and the unit is left out.
        if (record->meshRecord < 0 || record->meshRecord != state.lastMeshRecord) {
            const MeshRecord* mesh = meshRecord(record->meshRecord);
            if (mesh == nullptr || mesh->changeCount == -1) {
                complete = false;
                continue;
            }
            bindMesh(state, *mesh);
            state.lastMeshRecord = record->meshRecord;
        }
        writeUnitStates(state, *entry, patches);
        // The draw values come from the last bindMesh, so they are also right for a unit that
        // skipped the binding.
        state.buffer->draw(state.draw, state.instanceCount);
    }
    return complete;
}

void FrameBuilder_Dx9::bindMesh(WriterState& state, const MeshRecord& record)
{
    CommandBuffer_Dx9& buffer = *state.buffer;
    state.draw = record.draw;
    // A count of 0 means that the mesh is not instanced, and it is drawn once.
    state.instanceCount = record.instanceCount != 0 ? record.instanceCount : 1u;
    for (std::uint32_t i = 0; i < record.streamCount && i < CommandBuffer_Dx9::kStreamCount; ++i) {
        const auto* stream = dynamic_cast<const VertexBuffer_Dx9*>(record.streams[i].get());
        if (stream != nullptr) {
            buffer.setStreamSource(i, stream->d3dBuffer(), stream->stride(), stream->id());
        }
    }
    if (const auto* declaration = dynamic_cast<const VertexDescriptor_Dx9*>(record.declaration.get())) {
        buffer.setVertexDeclaration(declaration->declaration());
    }
    const auto* indices = dynamic_cast<const IndexBuffer_Dx9*>(record.indexBuffer.get());
    // Written even when the mesh has no index buffer, so that the one from the previous mesh does
    // not stay bound.
    buffer.setIndices(indices != nullptr ? indices->d3dBuffer() : nullptr, pathHashOf(indices));
    if (record.instanceCount != 0) {
        // For 50 instances on two streams with stream 1 as the instance stream, stream 0 gets
        // 0x40000000 | 50 = 0x40000032 and stream 1 gets 0x80000001.
        for (std::uint32_t i = 0; i < record.streamCount && i < CommandBuffer_Dx9::kStreamCount; ++i) {
            buffer.setStreamSourceFreq(i, i == record.instanceStream ? kInstanceDataFrequency
                                                                     : (kIndexedDataFrequency | record.instanceCount));
        }
    } else {
        // All streams go back to 1, not just those of this mesh, because a frequency set for an
        // earlier instanced mesh stays in the device until it is replaced.
        for (std::uint32_t i = 0; i < CommandBuffer_Dx9::kStreamCount; ++i) {
            buffer.setStreamSourceFreq(i, 1);
        }
    }
}

// Writes the resolved states of one unit into the buffer. With a patch list given, it also records
// where the constants landed, so compileBatchPass can refresh them without a rebuild.
void FrameBuilder_Dx9::writeUnitStates(WriterState& state, const UnitPassEntry& entry, ConstantPatches* patches)
{
    CommandBuffer_Dx9& buffer = *state.buffer;
    if (entry.blend) {
        buffer.setBlendState(BlendStateDataManager::dataOf(static_cast<const PipelineState_Dx9<BlendData>&>(*entry.blend)),
                             entry.blend->id());
    }
    if (entry.depthStencil) {
        buffer.setDepthStencilState(DepthStencilStateDataManager::dataOf(
                                        static_cast<const PipelineState_Dx9<DepthStencilData>&>(*entry.depthStencil)),
                                    entry.depthStencil->id());
    }
    if (entry.raster) {
        buffer.setRasterState(
            RasterStateDataManager::dataOf(static_cast<const PipelineState_Dx9<RasterData>&>(*entry.raster)),
            entry.raster->id());
    }
    if (entry.vertexShader) {
        const VertexShaderData* data =
            VertexShaderDataManager::dataOf(static_cast<const VertexShader_Dx9&>(*entry.vertexShader));
        buffer.setVertexShader(data != nullptr ? data->shader : nullptr, entry.vertexShader->id());
    }
    if (entry.pixelShader) {
        const PixelShaderData* data = PixelShaderDataManager::dataOf(static_cast<const PixelShader_Dx9&>(*entry.pixelShader));
        buffer.setPixelShader(data != nullptr ? data->shader : nullptr, entry.pixelShader->id());
    }
    for (const bool vertex : {true, false}) {
        const ConstantList& list = vertex ? entry.vertexConstants : entry.pixelConstants;
        if (list.values.empty()) {
            continue;
        }
        // The buffer takes one continuous run of registers, while the values lie scattered, so
        // they are gathered first: 3 values become 12 floats.
        m_constantScratch.resize(4 * list.values.size());
        for (std::size_t i = 0; i < list.values.size(); ++i) {
            std::memcpy(&m_constantScratch[4 * i], list.values[i], 4 * sizeof(float));
        }
        const auto count = static_cast<std::uint32_t>(list.values.size());
        const std::uint32_t word =
            vertex ? buffer.setVertexShaderConstants(list.startRegister, m_constantScratch.data(), count)
                   : buffer.setPixelShaderConstants(list.startRegister, m_constantScratch.data(), count);
        // The returned word is the position of the first constant. For word 40 and 3 values the
        // patches start at 40, 44 and 48. kNoWord gives no position to patch.
        if (patches != nullptr && word != CommandBuffer_Dx9::kNoWord) {
            for (std::uint32_t i = 0; i < count; ++i) {
                patches->emplace_back(word + 4 * i, list.values[i]);
            }
        }
    }
    for (std::uint32_t i = 0; i < entry.textureCount; ++i) {
        // Stages count from the first one the shader uses: with a first stage of 2, texture 1 goes
        // to stage 3.
        const std::uint32_t stage = entry.firstStage + i;
        const auto* texture = dynamic_cast<const Texture_Dx9*>(entry.textures[i].get());
        if (texture != nullptr) {
            buffer.setTexture(stage, texture->d3dTexture(), texture->id());
            if (const auto& sampler = entry.samplers[i]) {
                buffer.setSamplerState(stage,
                                       SamplerStateDataManager::dataOf(
                                           static_cast<const PipelineState_Dx9<SamplerData>&>(*sampler)),
                                       sampler->id());
            }
        } else {
            // Unbinds the stage, so a texture of an earlier unit is not sampled by this one.
            buffer.setTexture(stage, nullptr, 0);
        }
    }
}

// Appends the pass's own buffer and then those of its batches to the device. It needs prepare to
// have run for the same frame, which sets the device and builds the batch buffers.
void FrameBuilder_Dx9::compilePass(Context* pass)
{
    if (pass == nullptr || m_device == nullptr) {
        return;
    }
    const std::int32_t number = pass->passNumber();
    if (!validPassNumber(number)) {
        // The records map at most kMaxPasses pass numbers; a pass never initialised has none.
        if (number >= 0 && m_reportedPasses.insert(number).second) {
            // The insert succeeds just for a number not seen before, so a pass submitted every
            // frame does not repeat the report.
            CORE_REPORT(kReportCode, kFunction, "pass %d is beyond the %d passes a frame can hold; it is not drawn",
                        number, kMaxPasses);
        }
        return;
    }
    auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    buffer->reserve(4096);
    StateSetStack* stack = m_device->getStateSetStack();
    // The pass's state set must be on the stack while writeShaderConstants runs, so that the
    // global constants can take their values from it.
    if (stack != nullptr && pass->stateSet() != nullptr) {
        stack->push(pass->stateSet());
    }

    bool depth = false;
    bool stencil = false;
    if (const auto* target = dynamic_cast<const RenderTarget_Dx9*>(pass->depthStencil())) {
        buffer->setDepthStencil(target->surface(), pathHashOf(target->texture()));
        // The format decides what a clear may touch: a depth format without stencil clears depth
        // alone.
        depth = TextureFormat::isDepth(target->formatRow());
        stencil = TextureFormat::hasStencil(target->formatRow());
    } else {
        buffer->setDepthStencil(nullptr, 0);
        // A pass that never set a depth target clears both depth and stencil; one that set a
        // target which is not usable here, or set none on purpose, clears neither.
        depth = stencil = !pass->depthTargetSet();
    }

    bool complete = true;
    if (pass->renderTargetCount() == 0) {
        // Slot 0 is still written, with a null surface, so the targets of the pass before are not
        // silently carried over.
        buffer->setRenderTarget(0, nullptr, 0);
    } else {
        for (std::uint32_t i = 0; i < pass->renderTargetCount() && i < CommandBuffer_Dx9::kRenderTargetCount; ++i) {
            const auto* target = dynamic_cast<const RenderTarget_Dx9*>(pass->renderTarget(i));
            if (target == nullptr || target->surface() == nullptr) {
                // One target without a surface drops the whole pass: neither its own buffer nor
                // those of its batches are appended.
                complete = false;
                break;
            }
            buffer->setRenderTarget(i, target->surface(), pathHashOf(target->texture()));
        }
    }

    if (complete) {
        if (pass->clearsTargets()) {
            // The colour is included in each clear: with depth the flags are 1 | 2 = 3, with depth
            // and stencil 7.
            const std::uint32_t flags = kClearTarget | (depth ? kClearDepth : 0u) | (stencil ? kClearStencil : 0u);
            buffer->clear(flags, pass->clearColour(), pass->clearDepth(), pass->clearStencil());
        }
        writeShaderConstants(m_device, *buffer);
        // Buffers replay in the order they are appended, so the targets, the clear and the global
        // constants come before the draws of the batches.
        m_device->appendCommandBuffer(buffer.get());
        for (const auto& batch : pass->batches()) {
            const auto* dx9 = dynamic_cast<const Batch_Dx9*>(batch.get());
            BatchRecord* record = dx9 != nullptr ? batchRecord(dx9->slot()) : nullptr;
            if (record == nullptr) {
                continue;
            }
            const std::uint8_t index = record->passMap[static_cast<std::size_t>(number)];
            // A batch that was not compiled for this pass has no entry, and it is passed over.
            if (index != kNoEntry && record->entries[index].buffer) {
                m_device->appendCommandBuffer(record->entries[index].buffer.get());
            }
        }
    }

    buffer.reset();
    // Outside the check for completeness, so the push above is undone for a dropped pass too.
    if (stack != nullptr && pass->stateSet() != nullptr) {
        stack->pop();
    }
}

// Writes the values of the process-wide constant tables, as the stack currently resolves them,
// then the textures of the pixel table. Without a stack nothing is written; a missing table skips
// just its own part.
void FrameBuilder_Dx9::writeShaderConstants(Device_Dx9* device, CommandBuffer_Dx9& buffer)
{
    StateSetStack* stack = device != nullptr ? device->getStateSetStack() : nullptr;
    const ShaderConstantTable* vertexTable = Device_Dx9::vertexConstantTable();
    const ShaderConstantTable* pixelTable = Device_Dx9::pixelConstantTable();
    if (stack == nullptr) {
        return;
    }
    ShaderBindings::ConstantValues values;
    for (const bool vertex : {true, false}) {
        const ShaderConstantTable* table = vertex ? vertexTable : pixelTable;
        if (table == nullptr) {
            continue;
        }
        ShaderBindings::buildConstantValues(values, *table, *stack);
        m_constantScratch.resize(4 * values.values.size());
        for (std::size_t i = 0; i < values.values.size(); ++i) {
            std::memcpy(&m_constantScratch[4 * i], values.values[i], 4 * sizeof(float));
        }
        const auto count = static_cast<std::uint32_t>(values.values.size());
        if (vertex) {
            // The returned position is not needed: compilePass makes this buffer anew on each
            // call, so there is nothing to patch later.
            buffer.setVertexShaderConstants(values.baseRegister, m_constantScratch.data(), count);
        } else {
            buffer.setPixelShaderConstants(values.baseRegister, m_constantScratch.data(), count);
        }
    }
    if (pixelTable == nullptr) {
        return;
    }
    ShaderBindings::TextureBindings textures;
    ShaderBindings::buildTextureBindings(textures, *pixelTable, *stack);
    for (std::uint32_t i = 0; i < textures.bindings.size(); ++i) {
        const std::uint32_t stage = textures.firstStage + i;
        const ShaderBindings::TextureBinding& binding = textures.bindings[i];
        const auto* texture = dynamic_cast<const Texture_Dx9*>(binding.texture);
        if (texture != nullptr) {
            buffer.setTexture(stage, texture->d3dTexture(), texture->id());
            // A missing or unloaded sampler writes no sampler state, and the texture is bound all
            // the same. This differs from the units, which wait until their samplers are loaded.
            if (const auto* sampler = static_cast<const PipelineState_Dx9<SamplerData>*>(binding.sampler);
                sampler != nullptr && sampler->isLoaded()) {
                buffer.setSamplerState(stage, SamplerStateDataManager::dataOf(*sampler), sampler->id());
            }
        } else {
            // A binding without a Texture_Dx9 clears its stage, so nothing bound earlier shows
            // through.
            buffer.setTexture(stage, nullptr, 0);
        }
    }
}

} // namespace Render
