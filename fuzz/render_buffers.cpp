// Vertex and index buffers (".vbuf", ".ibuf") and images (DDS, PNG, JPEG, stored surface
// descriptions) come from archives and folders the player can fill. The buffer and texture
// managers must refuse whatever does not fit without ending the process or reading past the
// bytes, and leave no device object behind once the record is unloaded; whatever a buffer
// manager accepts must lock whole, unload and load again.
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsResourceProvider.h"
#include "core/Vfs/FsRoot.h"
#include "platform/render/D3dx.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/Device_Dx9.h"
#include "render/Resources/IndexBufferManager_Dx9.h"
#include "render/Resources/TextureManager_Dx9.h"
#include "render/Resources/VertexBufferManager_Dx9.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

Render::Device_Dx9* g_device = nullptr;
IDirect3DSurface9* g_surface = nullptr;

void quiet(std::uint32_t, int, const char*, int) {}

// Reads every byte the buffer holds.
template <class D3dBuffer>
void touchAll(D3dBuffer* buffer, std::uint32_t size)
{
    void* bytes = nullptr;
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY))) {
        __builtin_trap(); // a loaded buffer locks
    }
    std::vector<char> copy(size);
    std::memcpy(copy.data(), bytes, size);
    buffer->Unlock();
}

void vertexBuffer(Core::Buffer& bytes)
{
    Render::VertexBufferManager_Dx9& manager = *g_device->vertexBufferManager();
    Render::VertexBufferManager_Dx9::VertexBufferData data(1, nullptr);
    if (!manager.loadData(data, bytes)) {
        return;
    }
    touchAll(data.buffer.get(), data.description.Size);
    manager.unloadData(data);
    if (!manager.loadData(data, bytes)) {
        __builtin_trap(); // what loaded once loads again
    }
    touchAll(data.buffer.get(), data.description.Size);
    manager.unloadData(data);
}

void indexBuffer(Core::Buffer& bytes)
{
    Render::IndexBufferManager_Dx9& manager = *g_device->indexBufferManager();
    Render::IndexBufferManager_Dx9::IndexBufferData data(1, nullptr);
    if (!manager.loadData(data, bytes)) {
        return;
    }
    touchAll(data.buffer.get(), data.description.Size);
    manager.unloadData(data);
    if (!manager.loadData(data, bytes)) {
        __builtin_trap();
    }
    manager.unloadData(data);
}

void texture(Core::Buffer& bytes)
{
    Render::TextureManager_Dx9& manager = *g_device->textureManager();
    Render::TextureManager_Dx9::TextureData data(1, nullptr);
    if (manager.loadData(data, bytes)) {
        manager.unloadData(data);
    }
}

void images(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<UINT>(size);
    D3DXIMAGE_INFO info;
    D3DXGetImageInfoFromFileInMemory(data, length, &info);
    IDirect3DDevice9* device = g_device->d3dDevice();
    IDirect3DTexture9* flat = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, data, length, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0, nullptr, nullptr, &flat))) {
        flat->Release();
    }
    D3DXLoadSurfaceFromFileInMemory(g_surface, nullptr, nullptr, data, length, nullptr, D3DX_DEFAULT, 0, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    auto tree = Core::makeRef<Core::FsRoot>();
    Core::FsRoot::replaceInstance(tree.get());
    tree->createTree();
    Core::makeRef<Core::FsResourceProvider>()->insertResources(tree->root());
    static window::RecordingWindow desktop(WS_POPUP, RECT{0, 0, 1920, 1080});
    window::setDesktopWindow(&desktop);
    d3d::callLog().enabled = false;
    // Every refusal is reported; the reports say nothing a run needs.
    Core::replaceReportSink(&quiet);

    g_device = new Render::Device_Dx9();
    g_device->setup(nullptr);
    if (g_device->textureManager() == nullptr ||
        FAILED(g_device->d3dDevice()->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, 0, 0, 1, &g_surface, nullptr))) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t liveBefore = d3dLiveObjectCount();
    // The buffer does not own the bytes: they are read in place, as a file's buffer is.
    Core::Buffer bytes(data, static_cast<std::uint32_t>(size));
    vertexBuffer(bytes);
    indexBuffer(bytes);
    texture(bytes);
    images(data, size);
    if (d3dLiveObjectCount() != liveBefore) {
        __builtin_trap(); // a device object of the input outlived it
    }
    return 0;
}
