/*
 * Turns runs of like units into single instanced draws and feeds the result to the frame builder.
 * Building walks the unit list, tests whether neighbours can share a draw, and gives each run of
 * two or more a new mesh that borrows the source's streams and adds one with the per-instance
 * values. The draws go to an output list, and a record for each instanced one keeps what is needed
 * to write its data again. Collecting then picks the output list, or the original units if an
 * instance buffer is not loaded.
 */
#include "render/Batch_Dx9.h"

#include "core/StringDatabase.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Device_Dx9.h"
#include "render/Mesh.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/TextureParameter.h"
#include "render/VertexBuffer.h"
#include "render/VertexInstanceShaderParameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>

namespace Render {

namespace {

// Channel code of one four-float texture coordinate: declaration type in the low byte, usage in
// the high one.
constexpr std::uint16_t kFloat4TexCoord = 0x0503;
constexpr std::uint32_t kDynamicBuffer = 1;
constexpr std::uint32_t kSortFlag = 1;
constexpr std::uint32_t kStaticDataFlag = 2;
constexpr std::uint32_t kBuildFlag = 4;

// Numbers the instance-data buffers of the process.
std::uint32_t g_instanceBuffers = 0;

const char* intern(const char* text)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr ? strings->intern(text) : text;
}

MaterialData* materialDataOf(const Unit& unit)
{
    Material* material = unit.material();
    return material != nullptr ? MaterialDataManager::dataOf(*material) : nullptr;
}

// The unit's parameter of the name, else its material's current variant's.
BaseParameter* findParameter(const Unit& unit, const char* name)
{
    if (const StateSet* set = unit.stateSet()) {
        if (BaseParameter* parameter = set->find(name)) {
            return parameter;
        }
    }
    const MaterialData* data = materialDataOf(unit);
    const StateSet* current = data != nullptr ? data->current() : nullptr;
    return current != nullptr ? current->find(name) : nullptr;
}

bool sameBytes(const BaseParameter& a, const BaseParameter& b)
{
    // Size 0 skips memcmp, as the data pointer may then be null. Bits are compared, not numbers:
    // 0.0 and -0.0 count as different.
    return a.getDataSize() == b.getDataSize() &&
           (a.getDataSize() == 0 || std::memcmp(a.getData(), b.getData(), a.getDataSize()) == 0);
}

template <class Parameter>
bool sameReference(const BaseParameter& a, const BaseParameter& b)
{
    const auto* first = dynamic_cast<const Parameter*>(&a);
    const auto* second = dynamic_cast<const Parameter*>(&b);
    return first != nullptr && second != nullptr && first->getValue() == second->getValue();
}

bool sameValue(const BaseParameter& a, const BaseParameter& b)
{
    // Looks at the first parameter's kind only, so both must have the same kind: the texture case
    // casts the second one without a check. Kinds not listed here count as equal.
    switch (a.getKind()) {
    case BaseParameter::kMatrixKind:
    case BaseParameter::kVectorKind:
    case BaseParameter::kVectorArrayKind:
        return sameBytes(a, b);
    case BaseParameter::kTextureKind: {
        const auto& first = static_cast<const TextureParameter&>(a);
        const auto& second = static_cast<const TextureParameter&>(b);
        return first.getValue() == second.getValue() && first.getSampler() == second.getSampler();
    }
    case BaseParameter::kVertexShaderKind:
        return sameReference<VertexShaderParameter>(a, b);
    case BaseParameter::kPixelShaderKind:
        return sameReference<PixelShaderParameter>(a, b);
    case BaseParameter::kBlendStateKind:
        return sameReference<BlendStateParameter>(a, b);
    case BaseParameter::kDepthStencilStateKind:
        return sameReference<DepthStencilStateParameter>(a, b);
    case BaseParameter::kRasterStateKind:
        return sameReference<RasterStateParameter>(a, b);
    default:
        return true;
    }
}

// The names of the constants and samplers a loaded shader uses.
template <class Data>
void appendUsedNames(const Data* data, std::vector<const char*>& names)
{
    if (data == nullptr) {
        return;
    }
    for (const auto& constant : data->constants) {
        names.push_back(constant.first);
    }
    for (const auto& sampler : data->samplers) {
        names.push_back(sampler.first);
    }
}

} // namespace

bool canInstanceTogether(const Unit& a, const Unit& b, const VertexInstanceShaderParameter* instanceShader,
                         const PixelShader* pixelShader)
{
    const Mesh* mesh = a.mesh();
    if (instanceShader == nullptr || mesh != b.mesh() || a.material() != b.material() || a.stateSet() == nullptr ||
        b.stateSet() == nullptr || a.stateSet()->count() != b.stateSet()->count()) {
        return false;
    }
    if (mesh != nullptr && mesh->instanceCount() >= 1) {
        return false;
    }
    // Only names the loaded shaders use are compared; differences between other parameters do not
    // split a run as long as the counts match.
    std::vector<const char*> names;
    if (pixelShader != nullptr && pixelShader->isLoaded()) {
        appendUsedNames(PixelShaderDataManager::dataOf(static_cast<const PixelShader_Dx9&>(*pixelShader)), names);
    }
    if (const VertexShader* shader = instanceShader->getValue(); shader != nullptr && shader->isLoaded()) {
        appendUsedNames(VertexShaderDataManager::dataOf(static_cast<const VertexShader_Dx9&>(*shader)), names);
    }
    const std::vector<const char*>& instanced = instanceShader->getChannels();
    for (const char* name : names) {
        const BaseParameter* first = a.stateSet()->find(name);
        const BaseParameter* second = b.stateSet()->find(name);
        // Either one shared object or missing from both state sets; then only the material can
        // supply it, and that is the same for both.
        if (first == second) {
            continue;
        }
        // The kind must match even for instanced names, because the layout takes its slot sizes
        // from the run's first unit alone.
        if (first == nullptr || second == nullptr || first->getKind() != second->getKind()) {
            return false;
        }
        // Instanced values may differ, since each instance carries its own copy. std::find
        // compares pointers here, so both lists must hold interned names.
        if (std::find(instanced.begin(), instanced.end(), name) != instanced.end()) {
            continue;
        }
        if (!sameValue(*first, *second)) {
            return false;
        }
    }
    return true;
}

Core::ReferencedObject* Batch_Dx9::create(Device*, std::uint32_t) { return new Batch_Dx9(); }

Batch_Dx9::Batch_Dx9()
{
    // m_hasSlot remembers whether a slot was taken, since there may be no frame builder at this
    // point; the destructor gives back only a slot that was really allocated.
    if (FrameBuilder_Dx9* builder = Device_Dx9::frameBuilder()) {
        m_slot = builder->allocBatchSlot();
        m_hasSlot = true;
    }
}

Batch_Dx9::~Batch_Dx9()
{
    clear();
    if (FrameBuilder_Dx9* builder = Device_Dx9::frameBuilder(); builder != nullptr && m_hasSlot) {
        builder->freeBatchSlot(m_slot);
    }
}

void Batch_Dx9::clear()
{
    m_changeCounter += 1000;
    Batch::clear();
    m_output.clear();
    releaseInstancing();
    m_useInstanced = false;
    m_collectedInstanced = false;
}

void Batch_Dx9::add(Unit* unit)
{
    if (unit == nullptr) {
        return;
    }
    Batch::add(unit);
    ++m_changeCounter;
}

void Batch_Dx9::releaseInstancing()
{
    m_instancing.clear();
}

void Batch_Dx9::writeInstanceData(const InstancingRecord& record, std::uint8_t* bytes, std::size_t size)
{
    // Instance-major: each instance's parameters in the layout's order, each in its slot.
    std::size_t at = 0;
    // Slots repeat once per instance: with a matrix and a vector they are 64 and 16, so index 2
    // wraps to slot 64 and starts the second instance at byte 80. A record without slots has no
    // parameters either, so the modulo never divides by zero.
    for (std::size_t i = 0; i < record.parameters.size(); ++i) {
        const std::uint32_t slot = record.slots[i % record.slots.size()];
        if (at + slot > size) {
            break;
        }
        const BaseParameter* parameter = record.parameters[i].get();
        // Zeroed first because a value may be missing or shorter than its slot, and the buffer was
        // locked with its old content discarded.
        std::memset(bytes + at, 0, slot);
        if (parameter != nullptr && parameter->getData() != nullptr) {
            std::memcpy(bytes + at, parameter->getData(), std::min(slot, parameter->getDataSize()));
        }
        at += slot;
    }
}

void Batch_Dx9::write(FrameBuilder_Dx9::WriterState& state)
{
    if (state.builder != nullptr) {
        state.builder->writeUnits(state, drawList(), nullptr);
    }
}

void Batch_Dx9::collect(std::vector<FrameBuilder_Dx9::UnitPair>& list, std::size_t triple)
{
    // The output list is used all or nothing: one instance buffer that is missing or not loaded
    // sends the batch back to the original units, which are still complete.
    bool instanced = !m_output.empty();
    for (const InstancingRecord& record : m_instancing) {
        VertexBuffer* buffer = record.mesh ? record.mesh->stream(record.stream) : nullptr;
        if (buffer == nullptr || !buffer->isLoaded()) {
            instanced = false;
            break;
        }
    }
    // Without the static flag the buffers are filled again on each collect. The records hold the
    // parameter objects, not copies of their bytes, so values changed in place since the build are
    // picked up here.
    if (instanced && m_refreshEveryFrame) {
        for (const InstancingRecord& record : m_instancing) {
            VertexBuffer* buffer = record.mesh->stream(record.stream);
            auto* bytes = static_cast<std::uint8_t*>(buffer->lock(0, 0, VertexBuffer::kLockDiscard));
            if (bytes == nullptr) {
                continue;
            }
            writeInstanceData(record, bytes, buffer->size());
            buffer->unlock();
        }
    }
    m_collectedInstanced = instanced;
    for (const auto& unit : instanced ? m_output : m_units) {
        list.push_back(FrameBuilder_Dx9::UnitPair{unit.get(), triple});
    }
}

bool Batch_Dx9::buildInstancing(std::uint32_t flags, Device* device)
{
    if (m_units.empty()) {
        return true;
    }
    // Discards the previous build even if the build flag is not set: flags 1 only reorder the list
    // and leave it without instanced draws.
    m_output.clear();
    releaseInstancing();
    m_useInstanced = false;
    if ((flags & kSortFlag) != 0) {
        // Runs are found only between neighbours, so units with the same material and mesh are
        // brought together: A, B, A, A gives a run of two at best, sorted one of three. The unit's
        // address settles ties. An earlier order by distance is lost.
        std::sort(m_units.begin(), m_units.end(), [](const Core::RefPtr<Unit>& a, const Core::RefPtr<Unit>& b) {
            const auto key = [](const Unit& unit) {
                return std::make_tuple(reinterpret_cast<std::uintptr_t>(unit.material()),
                                       reinterpret_cast<std::uintptr_t>(unit.mesh()),
                                       reinterpret_cast<std::uintptr_t>(&unit));
            };
            return key(*a) < key(*b);
        });
    }
    if ((flags & kBuildFlag) == 0) {
        return true;
    }
    m_refreshEveryFrame = (flags & kStaticDataFlag) == 0;

    const char* instanceName = intern(VertexInstanceShaderParameter::kParameterName);
    const char* pixelName = intern("!PixelShader!");
    bool failed = false;
    for (std::size_t i = 0; i < m_units.size() && !failed;) {
        const Unit& unit = *m_units[i];
        const Material* material = unit.material();
        const Mesh* mesh = unit.mesh();
        if (material == nullptr || !material->isLoaded() || mesh == nullptr || !mesh->isReady()) {
            failed = true;
            break;
        }
        const auto* instanceShader = dynamic_cast<const VertexInstanceShaderParameter*>(findParameter(unit, instanceName));
        const auto* pixelParameter = dynamic_cast<const PixelShaderParameter*>(findParameter(unit, pixelName));
        const PixelShader* pixelShader = pixelParameter != nullptr ? pixelParameter->getValue() : nullptr;
        if ((instanceShader != nullptr && !instanceShader->isReady()) ||
            (pixelShader != nullptr && !pixelShader->isLoaded())) {
            failed = true;
            break;
        }
        std::size_t run = 1;
        // Each candidate is compared with the run's first unit, not with the one before it,
        // because the combined draw takes its shared values from that first unit.
        while (i + run < m_units.size() && canInstanceTogether(unit, *m_units[i + run], instanceShader, pixelShader)) {
            ++run;
        }
        // A longer run implies a non-null instance shader, because canInstanceTogether refuses
        // without one.
        if (run == 1) {
            m_output.push_back(m_units[i]);
        } else if (!buildRun(i, run, *instanceShader, device)) {
            failed = true;
            break;
        }
        i += run;
    }
    // Nothing partial is kept: with the output list empty, collect falls back to the original
    // units, which have at most been reordered.
    if (failed) {
        m_output.clear();
        releaseInstancing();
        return false;
    }
    m_useInstanced = true;
    return true;
}

bool Batch_Dx9::buildRun(std::size_t first, std::size_t count, const VertexInstanceShaderParameter& shader,
                         Device* device)
{
    const Unit& lead = *m_units[first];
    const Mesh& source = *lead.mesh();
    if (device == nullptr || shader.getValue() == nullptr || !shader.getValue()->isLoaded()) {
        return false;
    }
    auto mesh = device->create<Mesh>();
    if (!mesh) {
        return false;
    }
    // The source's streams keep their numbers, so the instance data takes the next one: two source
    // streams are 0 and 1, and the new one is 2.
    const std::uint32_t sourceStreams = source.streamCount();
    mesh->setStreamCount(sourceStreams + 1);
    for (std::uint32_t s = 0; s < sourceStreams; ++s) {
        mesh->setStream(s, source.stream(s));
    }
    mesh->setIndexBuffer(source.indexBuffer());
    mesh->setPrimitiveType(source.primitiveType());
    mesh->setPartCount(source.partCount());
    if (!source.parts().empty()) {
        const Mesh::Part& part = source.parts().front();
        mesh->setPart(0, part.baseVertex, part.vertexCount, part.startIndex, part.primitiveCount);
    }
    mesh->setInstancing(static_cast<std::uint32_t>(count), sourceStreams);

    // The layout of one instance: four texture coordinates per matrix, one per vector.
    std::vector<const char*> names;
    std::vector<std::uint32_t> slots;
    std::vector<std::uint16_t> channels;
    std::uint32_t stride = 0;
    for (const char* name : shader.getChannels()) {
        // The first unit's parameter decides the slot. A matrix takes 4 registers or 64 bytes, a
        // vector 1 register or 16 bytes, together a stride of 80; other kinds and missing names
        // get no place in the layout.
        const BaseParameter* parameter = findParameter(lead, name);
        const std::uint32_t kind = parameter != nullptr ? parameter->getKind() : 0;
        const std::uint32_t registers =
            kind == BaseParameter::kMatrixKind ? 4u : (kind == BaseParameter::kVectorKind ? 1u : 0u);
        if (registers == 0) {
            continue;
        }
        names.push_back(name);
        slots.push_back(16 * registers);
        channels.insert(channels.end(), registers, kFloat4TexCoord);
        stride += 16 * registers;
    }
    char bufferName[32];
    // The longest name has 15 characters, 8 hex digits and the terminator, 24 of the 32 bytes. The
    // counter keeps the names of successive buffers apart.
    std::snprintf(bufferName, sizeof(bufferName), "InstancingData_%08x", g_instanceBuffers++);
    auto buffer = device->createVertexBuffer(bufferName, channels, static_cast<std::uint32_t>(count), kDynamicBuffer);
    if (!buffer) {
        return false;
    }
    InstancingRecord record;
    record.stream = sourceStreams;
    record.count = static_cast<std::uint32_t>(count);
    record.stride = stride;
    auto* bytes = static_cast<std::uint8_t*>(buffer->lock(0, 0, VertexBuffer::kLockDiscard));
    for (std::size_t u = first; u < first + count; ++u) {
        // Unit by unit, and within a unit in layout order: writeInstanceData relies on this to
        // pair parameters with slots.
        for (std::size_t n = 0; n < names.size(); ++n) {
            record.parameters.emplace_back(findParameter(*m_units[u], names[n]));
        }
    }
    record.slots = std::move(slots);
    if (bytes != nullptr) {
        writeInstanceData(record, bytes, buffer->size());
        buffer->unlock();
    }
    mesh->setStream(sourceStreams, buffer.get());
    // Lets collect reach the instance buffer later through the mesh and the stream number.
    record.mesh = mesh;

    auto unit = device->create<Unit>();
    if (!unit) {
        return false;
    }
    unit->setMesh(mesh.get());
    unit->setMaterial(lead.material());
    if (lead.stateSet() != nullptr && unit->stateSet() != nullptr) {
        // The first unit's values serve the whole run: those the shaders use were found equal, and
        // the instanced ones come from the extra stream.
        unit->stateSet()->assign(lead.stateSet()->parameters());
    }
    m_output.push_back(unit);
    m_instancing.push_back(std::move(record));
    return true;
}

} // namespace Render
