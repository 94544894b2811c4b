// Recording the state changes and draws of 10,000 units into one command buffer, and replaying
// that buffer on the recording device with its call log off. Units come in pairs that share
// every state, so half of the state writes are redundant and must stop at the buffer's cache;
// each unit also writes its own shader constants and a draw. Beside each run, in the same run: a
// plain copy of as many 32-bit words as the recorded stream holds ("per_memcpy" is the
// buffer's time over it). "words" is the length of the recorded stream.
#include "core/RefPtr.h"
#include "platform/render/RecordingDevice.h"
#include "render/BlendData_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/RasterData_Dx9.h"
#include "render/SamplerData_Dx9.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using BenchReference::referenceSeconds;
using BenchReference::secondsPerIteration;
using Render::CommandBuffer_Dx9;

constexpr int kUnits = 10000;
constexpr int kStateSets = 16; // distinct state combinations, taken by pairs of units in turn

// A recording device with a few resources of each kind; the call log is off while it lives.
class Scene {
public:
    Scene()
    {
        d3d::callLog().enabled = false;
        m_adapter = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = 1280;
        parameters.BackBufferHeight = 720;
        parameters.Windowed = 1;
        parameters.EnableAutoDepthStencil = 1;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        m_adapter->CreateDevice(0, D3DDEVTYPE_NULLREF, nullptr, 0x20, &parameters, &device);
        device->GetRenderTarget(0, &backBuffer);
        device->GetDepthStencilSurface(&depthStencil);
        const DWORD tokens[] = {0xFFFE0300u, 0x0000FFFFu};
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, 5, 0}, D3DDECL_END()};
        for (int i = 0; i < kStateSets; ++i) {
            device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr);
            device->CreateVertexBuffer(1024, 0, 0, D3DPOOL_MANAGED, &vertices[i], nullptr);
            device->CreateIndexBuffer(512, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices[i], nullptr);
            device->CreateVertexShader(tokens, &vertexShaders[i]);
            device->CreatePixelShader(tokens, &pixelShaders[i]);
            Render::BlendData blend;
            blend.words[Render::BlendData::AlphaReference] = static_cast<std::uint32_t>(i);
            blends[i] = Core::makeRef<Render::BlendData_Dx9>(blend);
            samplers[i] = Core::makeRef<Render::SamplerData_Dx9>();
        }
        device->CreateVertexDeclaration(elements, &declaration);
    }

    ~Scene()
    {
        for (int i = 0; i < kStateSets; ++i) {
            textures[i]->Release();
            vertices[i]->Release();
            indices[i]->Release();
            vertexShaders[i]->Release();
            pixelShaders[i]->Release();
        }
        declaration->Release();
        backBuffer->Release();
        depthStencil->Release();
        device->Release();
        m_adapter->Release();
        d3d::callLog().enabled = true;
    }

    // What a pass of 10,000 units writes.
    void record(CommandBuffer_Dx9& buffer) const
    {
        std::array<float, 16> constants{};
        buffer.setRenderTarget(0, nullptr, 0);
        buffer.setDepthStencil(nullptr, 0);
        buffer.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        buffer.setVertexDeclaration(declaration);
        for (int unit = 0; unit < kUnits; ++unit) {
            const int set = (unit / 2) % kStateSets;
            const auto hash = static_cast<std::uint32_t>(set + 1);
            buffer.setBlendState(blends[set].get(), hash);
            buffer.setDepthStencilState(depth.get(), 1);
            buffer.setRasterState(raster.get(), 1);
            buffer.setVertexShader(vertexShaders[set], hash);
            buffer.setPixelShader(pixelShaders[set], hash);
            constants[0] = static_cast<float>(unit);
            buffer.setVertexShaderConstants(0, constants.data(), 4);
            buffer.setTexture(0, textures[set], hash);
            buffer.setSamplerState(0, samplers[set].get(), hash);
            buffer.setStreamSource(0, vertices[set], 20, hash);
            buffer.setIndices(indices[set], hash);
            buffer.draw({D3DPT_TRIANGLELIST, 0, 47, 0, 16, 0});
        }
    }

    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depthStencil = nullptr;
    std::array<IDirect3DTexture9*, kStateSets> textures{};
    std::array<IDirect3DVertexBuffer9*, kStateSets> vertices{};
    std::array<IDirect3DIndexBuffer9*, kStateSets> indices{};
    std::array<IDirect3DVertexShader9*, kStateSets> vertexShaders{};
    std::array<IDirect3DPixelShader9*, kStateSets> pixelShaders{};
    std::array<Core::RefPtr<Render::BlendData_Dx9>, kStateSets> blends;
    std::array<Core::RefPtr<Render::SamplerData_Dx9>, kStateSets> samplers;
    Core::RefPtr<Render::DepthStencilData_Dx9> depth = Core::makeRef<Render::DepthStencilData_Dx9>();
    Core::RefPtr<Render::RasterData_Dx9> raster = Core::makeRef<Render::RasterData_Dx9>();
    IDirect3DVertexDeclaration9* declaration = nullptr;

private:
    IDirect3D9* m_adapter = nullptr;
};

double memcpySeconds(std::size_t words)
{
    const std::vector<std::uint32_t> from(words, 0x01020304u);
    std::vector<std::uint32_t> to(words);
    return referenceSeconds([&] {
        std::memcpy(to.data(), from.data(), words * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    });
}

void report(benchmark::State& state, std::chrono::steady_clock::duration spent, const CommandBuffer_Dx9& buffer)
{
    state.counters["words"] = static_cast<double>(buffer.words().size());
    state.counters["per_memcpy"] = secondsPerIteration(state, spent) / memcpySeconds(buffer.words().size());
    state.SetItemsProcessed(state.iterations() * kUnits);
}

void BM_RecordUnits(benchmark::State& state)
{
    const Scene scene;
    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    buffer->reserve(128 * kUnits);
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        buffer->reset();
        scene.record(*buffer);
        benchmark::DoNotOptimize(buffer->words().data());
        spent += std::chrono::steady_clock::now() - start;
    }
    if (buffer->counters()[CommandBuffer_Dx9::SwitchTexture] != kUnits / 2) {
        state.SkipWithError("the redundant half of the texture changes reached the stream");
    }
    report(state, spent, *buffer);
}
BENCHMARK(BM_RecordUnits)->Unit(benchmark::kMillisecond);

void BM_ReplayUnits(benchmark::State& state)
{
    const Scene scene;
    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    buffer->reserve(128 * kUnits);
    scene.record(*buffer);
    scene.device->BeginScene();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        buffer->replay(scene.device, scene.backBuffer, scene.depthStencil);
        spent += std::chrono::steady_clock::now() - start;
    }
    scene.device->EndScene();
    report(state, spent, *buffer);
}
BENCHMARK(BM_ReplayUnits)->Unit(benchmark::kMillisecond);

} // namespace
