/*
 * Creates Direct3D index buffers from their files and keeps contents that the file does not supply
 * across an unload. loadData() reads the form, creates the buffer and fills it from the file or
 * from memoryCopy; unloadData() writes memoryCopy when the contents would otherwise be lost. The
 * two methods thus depend on each other: the usage flags set at load decide whether the unload can
 * read back.
 */
#include "render/Resources/IndexBufferManager_Dx9.h"

#include "core/Vfs/Buffer.h"
#include "render/IndexBuffer_Dx9.h"
#include "render/Resources/BufferForms.h"

#include <algorithm>

namespace Render {

namespace {

constexpr const char* kSourceFile = ".\\Resources\\IndexBufferManager_Dx9";
constexpr const char* kLoadFunction = "Render::IndexBufferManager_Dx9::loadData";
constexpr const char* kUnloadFunction = "Render::IndexBufferManager_Dx9::onUnload";
// The lines the reports name.
constexpr int kRefusedLine = 65;
constexpr int kNotLockedLine = 108;
constexpr int kUnloadLockLine = 86;

} // namespace

IndexBufferManager_Dx9::IndexBufferManager_Dx9(Device_Dx9* device)
    : BufferManager_Dx9(device, kManagerId, kStatusPageName)
{
}

Core::RefPtr<Core::ResourceBase> IndexBufferManager_Dx9::createResource(ResourceData& data)
{
    return Core::RefPtr<Core::ResourceBase>::adopt(new IndexBuffer_Dx9(static_cast<IndexBufferData&>(data), *this));
}

std::unique_ptr<Core::ResourceManagerBase::ResourceData> IndexBufferManager_Dx9::createData(std::uint32_t id)
{
    return createDataOf<IndexBufferData>(id);
}

bool IndexBufferManager_Dx9::loadData(ResourceData& base, Core::Buffer& bytes)
{
    auto& data = static_cast<IndexBufferData&>(base);
    IndexBufferForm form;
    // read() returns the reason for a refusal, or null when the form was accepted.
    if (const char* refusal = form.read(bytes.data(), bytes.size())) {
        reportRefused(data, kSourceFile, kRefusedLine, kLoadFunction, refusal);
        data.setSize(0);
        return false;
    }
    data.description = form.description;
    data.hasData = form.hasData;
    // Contents that do not come from the file may have to be read back at an unload.
    if (data.hasData == 0) {
        data.description.Usage &= ~D3DUSAGE_WRITEONLY;
    }

    IDirect3DDevice9* device = d3dDevice();
    IDirect3DIndexBuffer9* made = nullptr;
    const D3DINDEXBUFFER_DESC& wanted = data.description;
    if (device == nullptr ||
        FAILED(device->CreateIndexBuffer(wanted.Size, wanted.Usage, wanted.Format, wanted.Pool, &made, nullptr)) ||
        made == nullptr) {
        // Swapping with an empty vector frees the memory, which clear() would keep allocated.
        std::vector<char>().swap(data.memoryCopy);
        data.setSize(0);
        return false;
    }
    data.buffer.reset(made);
    // data.buffer holds its own reference, so the one from the creation is given back; made stays
    // valid below through data.buffer.
    made->Release();

    const std::uint32_t size = wanted.Size;
    bool filled = true;
    // The file's contents take precedence over a saved copy. With neither, the buffer stays
    // unfilled and filled remains true.
    if (form.contents != nullptr) {
        filled = fill(*made, 0, form.contents, size);
    } else if (!data.memoryCopy.empty()) {
        // Bounded by both sizes: a 600-byte copy put into a 400-byte buffer writes 400 bytes.
        filled = fill(*made, 0, data.memoryCopy.data(), std::min<std::size_t>(data.memoryCopy.size(), size));
    }
    std::vector<char>().swap(data.memoryCopy);
    return finishLoad(data, *made, filled, kSourceFile, kNotLockedLine, kLoadFunction);
}

bool IndexBufferManager_Dx9::unloadData(ResourceData& base)
{
    auto& data = static_cast<IndexBufferData&>(base);
    IDirect3DIndexBuffer9* buffer = data.buffer.get();
    if (buffer == nullptr) {
        return true;
    }
    // Contents from the file can be loaded again and need no copy. For the others loadData() has
    // cleared the write-only flag, which would forbid reading; default-pool buffers are left out
    // and lose their contents.
    if (data.hasData == 0 && data.description.Pool != D3DPOOL_DEFAULT &&
        (data.description.Usage & D3DUSAGE_WRITEONLY) == 0) {
        const std::uint32_t size = data.description.Size;
        const char* from = lockForReadBack(*buffer, kSourceFile, kUnloadLockLine, kUnloadFunction);
        data.memoryCopy.assign(from, from + size);
        buffer->Unlock();
    }
    // Comes last because the copy above reads from this buffer.
    data.buffer.reset(nullptr);
    return true;
}

bool IndexBufferManager_Dx9::visitData(ResourceData& base, void* argument)
{
    collectDefaultPool(static_cast<const IndexBufferData&>(base), argument);
    // True lets the walk go on to the next record, where DeviceDataManager returns false to stop
    // it.
    return true;
}

} // namespace Render
