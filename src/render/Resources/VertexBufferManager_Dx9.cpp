/*
 * Fills Direct3D 9 vertex buffers from ".vbuf" bytes and gives them back when their memory is
 * wanted. A load parses the bytes into a form, copies its fields into the record, creates the
 * device buffer and then fills it from the file, from the record's memory copy or from neither. An
 * unload writes that memory copy for readable buffers outside the default pool, so the contents
 * can survive until the next load. The record is the state the two share, and the base class does
 * the filling, reporting and finishing.
 */
#include "render/Resources/VertexBufferManager_Dx9.h"

#include "core/Vfs/Buffer.h"
#include "render/Resources/BufferForms.h"
#include "render/VertexBuffer_Dx9.h"

#include <algorithm>
#include <cstring>

namespace Render {

namespace {

constexpr const char* kSourceFile = ".\\Resources\\VertexBufferManager_Dx9";
constexpr const char* kLoadFunction = "Render::VertexBufferManager_Dx9::loadData";
constexpr const char* kUnloadFunction = "Render::VertexBufferManager_Dx9::onUnload";
// The lines the reports name.
constexpr int kRefusedLine = 80;
constexpr int kNotLockedLine = 128;
constexpr int kUnloadLockLine = 156;
constexpr float kRepairedExtent = 5.0f;

// A box whose minimum is not below its maximum on x, y or z (an empty or unset box) becomes
// the box of half-size 5 around the origin.
void repairBounds(std::array<float, 8>& bounds)
{
    // One bad axis replaces the whole box, so a flat box with y from 0 to 0 also loses its x and
    // z. The negated comparison makes a NaN count as bad too, which a plain >= test would let
    // through. The w values are not tested.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!(bounds[axis] < bounds[4 + axis])) {
            bounds = {-kRepairedExtent, -kRepairedExtent, -kRepairedExtent, 0.0f,
                      kRepairedExtent,  kRepairedExtent,  kRepairedExtent,  0.0f};
            return;
        }
    }
}

} // namespace

VertexBufferManager_Dx9::VertexBufferManager_Dx9(Device_Dx9* device)
    : BufferManager_Dx9(device, kManagerId, kStatusPageName)
{
}

Core::RefPtr<Core::ResourceBase> VertexBufferManager_Dx9::createResource(ResourceData& data)
{
    return Core::RefPtr<Core::ResourceBase>::adopt(new VertexBuffer_Dx9(static_cast<VertexBufferData&>(data), *this));
}

std::unique_ptr<Core::ResourceManagerBase::ResourceData> VertexBufferManager_Dx9::createData(std::uint32_t id)
{
    return createDataOf<VertexBufferData>(id);
}

bool VertexBufferManager_Dx9::loadData(ResourceData& base, Core::Buffer& bytes)
{
    auto& data = static_cast<VertexBufferData&>(base);
    // Kept because the file's box overwrites the record's below, before it is known whether the
    // contents will come from the memory copy.
    const std::array<float, 8> remembered = data.bounds;

    VertexBufferForm form;
    // The reader returns null on success and the reason as text on failure. Up to here the record
    // is unchanged, so a refused form leaves its description, channels and bounds as they were.
    if (const char* refusal = form.read(bytes.data(), bytes.size())) {
        reportRefused(data, kSourceFile, kRefusedLine, kLoadFunction, refusal);
        data.setSize(0);
        return false;
    }
    data.description = form.description;
    data.channels = std::move(form.channels);
    data.stride = form.stride;
    data.hasData = form.hasData;
    data.bounds = form.bounds;
    repairBounds(data.bounds);

    IDirect3DDevice9* device = d3dDevice();
    IDirect3DVertexBuffer9* made = nullptr;
    const D3DVERTEXBUFFER_DESC& wanted = data.description;
    if (device == nullptr ||
        FAILED(device->CreateVertexBuffer(wanted.Size, wanted.Usage, wanted.FVF, wanted.Pool, &made, nullptr)) ||
        made == nullptr) {
        data.setSize(0);
        return false;
    }
    // The record takes its own reference, so the one from the creation is dropped. The raw pointer
    // stays usable below because the record still holds the buffer.
    data.buffer.reset(made);
    made->Release();

    const std::uint32_t size = wanted.Size;
    bool filled = false;
    // Contents in the file win over a memory copy, which is used only when the form brings none.
    if (form.contents != nullptr) {
        filled = fill(*made, 0, form.contents, size);
    } else if (!data.memoryCopy.empty()) {
        // The smaller size limits the write: a copy of 100 bytes fills a 64-byte buffer with its
        // first 64, and a copy of 40 bytes writes just 40.
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(data.memoryCopy.size(), size));
        filled = fill(*made, count, data.memoryCopy.data(), count);
        data.bounds = remembered;
    } else {
        filled = fill(*made, 0, nullptr, size);
    }
    return finishLoad(data, *made, filled, kSourceFile, kNotLockedLine, kLoadFunction);
}

bool VertexBufferManager_Dx9::unloadData(ResourceData& base)
{
    auto& data = static_cast<VertexBufferData&>(base);
    IDirect3DVertexBuffer9* buffer = data.buffer.get();
    // A record that is not loaded has nothing to save or release and counts as unloaded.
    if (buffer == nullptr) {
        return true;
    }
    // Direct3D does not support reading back a write-only buffer, and default-pool contents come
    // from a fresh read, so these are released without a copy.
    if (data.description.Pool != D3DPOOL_DEFAULT && (data.description.Usage & D3DUSAGE_WRITEONLY) == 0) {
        const std::uint32_t size = data.description.Size;
        // The copy only grows; one that is already larger keeps its length, and its bytes past the
        // buffer's size stay as they were.
        if (data.memoryCopy.size() < size) {
            data.memoryCopy.resize(size);
        }
        std::memcpy(data.memoryCopy.data(), lockForReadBack(*buffer, kSourceFile, kUnloadLockLine, kUnloadFunction),
                    size);
        buffer->Unlock();
    }
    data.buffer.reset(nullptr);
    return true;
}

bool VertexBufferManager_Dx9::visitData(ResourceData& base, void* argument)
{
    collectDefaultPool(static_cast<const VertexBufferData&>(base), argument);
    return true;
}

} // namespace Render
