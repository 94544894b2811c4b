// Recording the state changes and draws of 10,000 units into one command buffer, and replaying
// that buffer on the recording device with its call log off. Units come in pairs that share
// every state, so half of the state writes are redundant and must stop at the buffer's cache;
// each unit also writes its own shader constants and a draw. Beside each run, in the same run: a
// plain copy of as many 32-bit words as the recorded stream holds ("per_memcpy" is the
// buffer's time over it). "words" is the length of the recorded stream.
//
// A frame of 2,000 units in 50 batches over 3 passes through the frame builder with nothing
// changed (the cached buffers only take the units' constants again), beside the same frame after
// every unit's state set was touched (every buffer rebuilt), in the same run: "per_rebuild" is
// the unchanged frame's time over the rebuilt one's.
//
// Skinning 65,536 vertices of 64 bytes with two of 32 bones each into half-float vertices, beside a
// plain copy of the source's bytes in the same run ("per_memcpy").
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsResourceProvider.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/Batch.h"
#include "render/BlendData_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Context.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/Device_Dx9.h"
#include "render/RasterData_Dx9.h"
#include "render/Resources/BufferForms.h"
#include "render/Resources/VertexBufferManager_Dx9.h"
#include "render/SamplerData_Dx9.h"
#include "render/Skinner_Dx9_S32.h"
#include "render/Unit.h"
#include "render/VertexBuffer_Dx9.h"
#include "support/RecordingDeviceSetup.h"

#include "BenchReference.h"
#include "DeviceScene.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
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

private:
    TestSupport::RecordingDeviceSetup m_setup{1280, 720};

public:
    IDirect3DDevice9* device = m_setup.device;
    IDirect3DSurface9* backBuffer = m_setup.backBuffer;
    IDirect3DSurface9* depthStencil = m_setup.depthStencil;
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

constexpr int kFrameUnits = 2000;
constexpr int kFrameBatches = 50;
constexpr int kFramePasses = 3;
constexpr int kFrameMeshes = 4;

// A set-up device over a file tree holding only the built-in resources (its default shaders and
// states loaded), with kFramePasses passes that each draw the same kFrameBatches batches of
// kFrameUnits units in all. The call log is off while it lives.
class FrameScene : public DeviceScene {
public:
    // The whole tree (its memory files hold the meshes' buffers) over an empty folder.
    FrameScene() : DeviceScene("frame_bench")
    {
        startDevice();
        for (int m = 0; m < kFrameMeshes; ++m) {
            const std::string name = "frame_mesh_" + std::to_string(m);
            const auto buffer = device->createVertexBuffer(name.c_str(), {0x0002, 0x0501}, 64, 0);
            auto mesh = device->create<Render::Mesh>();
            mesh->setStreamCount(1);
            mesh->setStream(0, buffer.get());
            mesh->setPartCount(1);
            mesh->setPart(0, 0, 64, 0, 32);
            meshes.push_back(mesh);
        }
        for (int b = 0; b < kFrameBatches; ++b) {
            batches.push_back(device->create<Render::Batch>());
        }
        for (int u = 0; u < kFrameUnits; ++u) {
            auto unit = device->create<Render::Unit>();
            unit->setMesh(meshes[static_cast<std::size_t>(u % kFrameMeshes)].get());
            kit::Matrix4 world = kit::identity4();
            world[3] = static_cast<float>(u);
            unit->stateSet()->add(Core::makeRef<Render::MatrixParameter>("g_World", world).get());
            batches[static_cast<std::size_t>(u % kFrameBatches)]->add(unit.get());
            units.push_back(unit);
        }
        const char* names[kFramePasses] = {"main", "reflection", "shadow"};
        for (const char* name : names) {
            auto pass = device->create<Render::Context>();
            pass->init(device.get(), 0, name, true);
            for (const auto& batch : batches) {
                pass->push(batch.get());
            }
            passes.push_back(pass);
        }
        // Until the default shaders and states and the meshes have loaded and everything draws.
        for (int tries = 0; tries < 10000 && frame()[CommandBuffer_Dx9::Objects] != kFrameUnits * kFramePasses;
             ++tries) {
            tick();
        }
    }

    ~FrameScene()
    {
        passes.clear();
        batches.clear();
        units.clear();
        meshes.clear();
    }

    // One frame of the passes; its statistics.
    const std::array<std::uint32_t, 23>& frame()
    {
        device->beginFrame();
        for (const auto& pass : passes) {
            device->submit(pass.get());
        }
        device->endFrame();
        return device->frameStatistics();
    }

    // Every unit's state set changes (its own parameter stored again), so every buffer is rebuilt.
    void touchEveryUnit()
    {
        for (const auto& unit : units) {
            Render::StateSet& set = *unit->stateSet();
            set.add(set.parameters().front().get());
        }
    }

    std::vector<Core::RefPtr<Render::Mesh>> meshes;
    std::vector<Core::RefPtr<Render::Unit>> units;
    std::vector<Core::RefPtr<Render::Batch>> batches;
    std::vector<Core::RefPtr<Render::Context>> passes;
};

void BM_FrameUnchanged(benchmark::State& state)
{
    FrameScene scene;
    constexpr auto kPairs = static_cast<std::uint32_t>(kFrameBatches * kFramePasses);
    std::chrono::steady_clock::duration spent{};
    std::array<std::uint32_t, 23> last{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        last = scene.frame();
        spent += std::chrono::steady_clock::now() - start;
    }
    if (last[CommandBuffer_Dx9::Objects] != kFrameUnits * kFramePasses || last[CommandBuffer_Dx9::CbBuild] != 0 ||
        last[CommandBuffer_Dx9::CbPatched] != kPairs) {
        state.SkipWithError("the unchanged frame did not draw everything from its cached buffers");
        return;
    }
    std::array<std::uint32_t, 23> rebuilt{};
    const double rebuild = referenceSeconds([&] {
        scene.touchEveryUnit();
        rebuilt = scene.frame();
    });
    if (rebuilt[CommandBuffer_Dx9::CbBuild] != kPairs) {
        state.SkipWithError("the touched frame did not rebuild every buffer");
        return;
    }
    state.counters["per_rebuild"] = secondsPerIteration(state, spent) / rebuild;
    state.SetItemsProcessed(state.iterations() * kFrameUnits * kFramePasses);
}
BENCHMARK(BM_FrameUnchanged)->Unit(benchmark::kMillisecond);

constexpr std::uint32_t kSkinnedVertices = 65536;
constexpr std::uint32_t kBones = 32;

// A set-up device over a file tree holding only the built-in resources, with a skinning source of
// kSkinnedVertices vertices and a target for them, both loaded. The call log is off while it lives.
class SkinScene {
public:
    SkinScene()
    {
        d3d::callLog().enabled = false;
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        const auto tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        tree->createTree();
        Core::makeRef<Core::FsResourceProvider>()->insertResources(tree->root());
        m_previousDesktop = window::setDesktopWindow(&m_desktop);
        m_device = Core::makeRef<Render::Device_Dx9>();
        m_device->setup(nullptr);

        // Bones: turns about z of a degree each, moved along x; vertices on a spiral, each with
        // two neighbouring bones.
        for (std::uint32_t b = 0; b < kBones; ++b) {
            const float angle = 0.0174533f * static_cast<float>(b);
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            const float bone[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, static_cast<float>(b), 0, 0, 1};
            bones.insert(bones.end(), bone, bone + 16);
        }
        std::vector<char> vertices(std::size_t{kSkinnedVertices} * 64);
        for (std::uint32_t i = 0; i < kSkinnedVertices; ++i) {
            char* at = vertices.data() + std::size_t{i} * 64;
            const float values[11] = {static_cast<float>(i % 97), static_cast<float>(i % 89), 0.5f, 0, 0, 1,
                                      0.25f, 0.75f, 0, 0.7f, 0.3f};
            std::memcpy(at, values, 24);
            std::memcpy(at + 24, values + 6, 8);
            std::memcpy(at + 44, values + 9, 8);
            at[60] = static_cast<char>(i % kBones);
            at[61] = static_cast<char>((i + 1) % kBones);
        }
        source = loaded(1, {0x0003, 0x0003, 0x0003, 0x0003}, 64, vertices);
        target = loaded(2, {Render::Skinner_Dx9_S32::kOutputChannels.begin(), Render::Skinner_Dx9_S32::kOutputChannels.end()},
                        Render::Skinner_Dx9_S32::kTargetStride, {});
        sourceBytes = std::move(vertices);
    }

    ~SkinScene()
    {
        source.reset();
        target.reset();
        m_sourceData.reset();
        m_targetData.reset();
        m_device.reset();
        window::setDesktopWindow(m_previousDesktop);
        Core::FsRoot::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
        d3d::callLog().enabled = true;
    }

    std::vector<float> bones;
    std::vector<char> sourceBytes;
    Core::RefPtr<Render::VertexBuffer_Dx9> source;
    Core::RefPtr<Render::VertexBuffer_Dx9> target;

private:
    using Data = Render::VertexBufferManager_Dx9::VertexBufferData;

    // A buffer of the manager loaded from its stored form; a dynamic one without contents.
    Core::RefPtr<Render::VertexBuffer_Dx9> loaded(std::uint32_t id, std::vector<std::uint16_t> channels,
                                                  std::uint32_t stride, const std::vector<char>& contents)
    {
        Render::VertexBufferForm form;
        const bool dynamic = contents.empty();
        form.description = {0, D3DRTYPE_VERTEXBUFFER, dynamic ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : 0u,
                            dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, kSkinnedVertices * stride, 0};
        form.bounds = {-1, -1, -1, 0, 1, 1, 1, 0};
        form.channels = std::move(channels);
        form.stride = stride;
        std::vector<char> bytes;
        form.write(bytes, dynamic ? nullptr : contents.data());
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::move(bytes));
        auto& slot = dynamic ? m_targetData : m_sourceData;
        slot = std::make_unique<Data>(id, nullptr);
        Render::VertexBufferManager_Dx9& manager = *m_device->vertexBufferManager();
        manager.loadData(*slot, *buffer);
        return Core::makeRef<Render::VertexBuffer_Dx9>(*slot, manager);
    }

    window::RecordingWindow m_desktop{WS_POPUP, RECT{0, 0, 1920, 1080}};
    window::Window* m_previousDesktop = nullptr;
    Core::RefPtr<Render::Device_Dx9> m_device;
    std::unique_ptr<Data> m_sourceData;
    std::unique_ptr<Data> m_targetData;
};

void BM_SkinVertices(benchmark::State& state)
{
    const SkinScene scene;
    Render::Skinner_Dx9_S32 skinner;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        skinner.skin(scene.source.get(), scene.target.get(), scene.bones);
        benchmark::ClobberMemory();
        spent += std::chrono::steady_clock::now() - start;
    }
    if (scene.target->d3dBuffer() == nullptr || scene.source->size() != kSkinnedVertices * 64) {
        state.SkipWithError("the buffers did not load");
    }
    std::vector<char> copy(scene.sourceBytes.size());
    const double memcpy = referenceSeconds([&] {
        std::memcpy(copy.data(), scene.sourceBytes.data(), copy.size());
        benchmark::ClobberMemory();
    });
    state.counters["per_memcpy"] = secondsPerIteration(state, spent) / memcpy;
    state.SetItemsProcessed(state.iterations() * kSkinnedVertices);
}
BENCHMARK(BM_SkinVertices)->Unit(benchmark::kMillisecond);

} // namespace
