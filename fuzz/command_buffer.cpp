// Stored command buffers come from archives written elsewhere (frame captures, files found on
// disk). The checked loader must refuse damaged buffers without ending the process, reading past
// the bytes or leaving a device object behind; whatever it accepts must replay, rebind and drop
// its resources without stepping outside its words, and save and load again to the same bytes.
#include "core/RefPtr.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "platform/render/RecordingDevice.h"
#include "render/BlendData_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/Direct3DDeviceImport.h"
#include "render/RasterData_Dx9.h"
#include "render/SamplerData_Dx9.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using Render::CommandBuffer_Dx9;

Serialization::TypeLibrary* g_library = nullptr;
IDirect3DDevice9* g_device = nullptr;
IDirect3DSurface9* g_backBuffer = nullptr;
IDirect3DSurface9* g_depthStencil = nullptr;
Render::Direct3DDeviceImport* g_import = nullptr; // import 1 of every archive

Core::RefPtr<CommandBuffer_Dx9> load(const std::uint8_t* data, std::size_t size)
{
    kit::MemoryStreamReader stream(data, size);
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Checked);
    in.registerImport(g_import);
    Core::RefPtr<CommandBuffer_Dx9> buffer;
    g_library->loadConstruct(in, buffer);
    if (in.failed()) {
        buffer.reset(); // the archive takes the rest apart
    }
    return buffer;
}

std::vector<std::uint8_t> save(const CommandBuffer_Dx9* buffer)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    out.registerImport(g_device);
    g_library->saveConstruct(out, buffer);
    return bytes;
}

// Walks every patch entry the buffer kept: the resource kinds with no object, the record kinds
// with the default records.
void rebindAll(CommandBuffer_Dx9& buffer)
{
    static const Render::BlendData blend;
    static const Render::DepthStencilData depth;
    static const Render::RasterData raster;
    static const Render::SamplerData sampler;
    for (std::uint32_t kind = 0; kind < CommandBuffer_Dx9::kPatchKindCount; ++kind) {
        for (const std::uint32_t hash : buffer.collectPatchNames(kind)) {
            buffer.rebindRenderTarget(nullptr, hash);
            buffer.rebind(kind, hash, nullptr);
            buffer.rebind(kind, hash, std::span<const std::uint32_t>(blend.words));
            buffer.rebind(kind, hash, std::span<const std::uint32_t>(depth.words));
            buffer.rebind(kind, hash, std::span<const std::uint32_t>(raster.words));
            buffer.rebind(kind, hash, std::span<const std::uint32_t>(sampler.words));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(g_library);
    g_library->removeReference(); // the singleton's reference keeps it
    CommandBuffer_Dx9::registerType();

    d3d::callLog().enabled = false;
    IDirect3D9* adapter = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 64;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (FAILED(adapter->CreateDevice(0, D3DDEVTYPE_NULLREF, nullptr, 0x20, &parameters, &g_device))) {
        __builtin_trap();
    }
    adapter->Release();
    g_device->GetRenderTarget(0, &g_backBuffer);
    g_device->GetDepthStencilSurface(&g_depthStencil);
    g_import = new Render::Direct3DDeviceImport(g_device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t liveBefore = d3dLiveObjectCount();
    if (Core::RefPtr<CommandBuffer_Dx9> buffer = load(data, size)) {
        g_device->BeginScene();
        buffer->replay(g_device, g_backBuffer, g_depthStencil);
        g_device->EndScene();
        // The device lets go of what the replay bound (only declarations are live in a loaded buffer).
        g_device->SetVertexDeclaration(nullptr);
        rebindAll(*buffer);
        buffer->releaseResources(true);

        const std::vector<std::uint8_t> once = save(buffer.get());
        const Core::RefPtr<CommandBuffer_Dx9> again = load(once.data(), once.size());
        if (!again) {
            __builtin_trap(); // what the buffer wrote, it must read
        }
        if (save(again.get()) != once) {
            __builtin_trap();
        }
    }
    if (d3dLiveObjectCount() != liveBefore || g_import->referenceCount() != 1) {
        __builtin_trap(); // a device object of the input outlived it
    }
    return 0;
}
