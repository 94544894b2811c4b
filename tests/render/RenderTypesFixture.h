#pragma once
// A Direct3D 9 device (not set up) on a file tree of memory files, with stand-in managers of
// the resources that parameters name (shaders, pipeline states, textures) registered as the
// device's creators, the type library the device registered its stored types with, and
// archives over byte arrays with the device as import 1.
#include "core/RefPtr.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/VfsFixture.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/Device_Dx9.h"
#include "render/PipelineState.h"
#include "render/PixelShader.h"
#include "render/Resources/DeviceDataManager.h"
#include "render/Texture.h"
#include "render/VertexShader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RenderTest {

// Makes resources of class T for every file of the tree and loads them as they are. The
// device's creator for T answers the current manager's resource of the path hash, not loaded.
template <class T>
class StandInManager : public Render::DeviceDataManagerBase {
public:
    // The creator handed to the device is a plain function that carries no object, so it finds its
    // manager through this pointer. There is one for each T, set by install and cleared by
    // uninstall.
    static inline StandInManager* current = nullptr;

    static Core::ReferencedObject* create(Render::Device*, std::uint32_t pathHash)
    {
        // The reference passes to the caller as a bare pointer; without a current manager the
        // answer is null.
        return current != nullptr ? current->getResource(pathHash).release() : nullptr;
    }

    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override
    {
        return Core::RefPtr<Core::ResourceBase>::adopt(new T(data, *this));
    }
    // The bytes are ignored and loading succeeds, so the text that addFile writes need not be a
    // valid shader, state or texture.
    bool loadData(ResourceData&, Core::Buffer&) override { return true; }
    bool unloadData(ResourceData&) override { return true; }
    Core::ResourceBase* defaultResource() const override { return m_default.get(); }
    void dropDefault() override { m_default.reset(); }
    void setDefault(std::uint32_t pathHash) { m_default = getResource(pathHash); }

private:
    Core::RefPtr<Core::ResourceBase> m_default;
};

using BlendState = Render::PipelineState<Render::BlendData>;
using DepthStencilState = Render::PipelineState<Render::DepthStencilData>;
using RasterState = Render::PipelineState<Render::RasterData>;
using SamplerState = Render::PipelineState<Render::SamplerData>;

class RenderTypesFixture : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsFixture::SetUp();
        // The library comes before the device, which registers its stored types with the current
        // one.
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        {
            // The working folder is switched just for the initialisation; the block ends the
            // switch even when the assertion leaves SetUp early.
            const VfsTest::WorkingFolder inside(folder.path());
            ASSERT_TRUE(tree->initialize(core()));
        }
        device = Core::makeRef<Render::Device_Dx9>();
        // Installing registers a creator with the device, so the device has to exist by now.
        install(vertexShaders);
        install(pixelShaders);
        install(blendStates);
        install(depthStates);
        install(rasterStates);
        install(samplerStates);
        install(textures);

        plainVsh = addFile("plain.vsh");
        otherVsh = addFile("other.vsh");
        plainPsh = addFile("plain.psh");
        addBlend = addFile("add.blendstate");
        lessDepth = addFile("less.depthstencilstate");
        noCull = addFile("nocull.rasterstate");
        wrap = addFile("wrap.samplerstate");
        stone = addFile("stone.dds");
    }

    void TearDown() override
    {
        // The device goes while the managers behind its creators, the tree and the library are all
        // still in place.
        device.reset();
        uninstall(vertexShaders);
        uninstall(pixelShaders);
        uninstall(blendStates);
        uninstall(depthStates);
        uninstall(rasterStates);
        uninstall(samplerStates);
        uninstall(textures);
        // The global pointer is cleared before the last reference held here is dropped, so it is
        // not left pointing at a tree that is gone.
        Core::FsRoot::replaceInstance(nullptr);
        tree.reset();
        // The nodes were made from bare buffer pointers, so the buffers are kept until the tree
        // has been let go.
        m_buffers.clear();
        m_library.reset();
        VfsFixture::TearDown();
    }

    // A memory file of the name in the tree's root; its path hash.
    std::uint32_t addFile(const char* name)
    {
        const std::string text = std::string("bytes of ") + name;
        m_buffers.push_back(Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node = Core::FsMemoryProvider::createNode(m_buffers.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, tree->root()));
        // Whatever the insertion has put on the system queue is delivered now and not in the
        // middle of a test.
        systemQueue().dispatchAll();
        return node->pathHash();
    }

    template <class T>
    Core::RefPtr<T> resource(std::uint32_t pathHash)
    {
        return device->create<T>(pathHash);
    }

    // The bytes of one polymorphic reference per object, with the device as import 1.
    std::vector<std::uint8_t> save(std::initializer_list<const Core::ReferencedObject*> objects)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        // The import is registered before the first object is written, and load does the same
        // before its first read. Reference numbers match only while both sides register the same
        // imports in the same order.
        out.registerImport(device.get());
        for (const Core::ReferencedObject* object : objects) {
            // The objects follow one another with no count in front, so load has to be told how
            // many to read.
            library().saveConstruct(out, object);
        }
        return bytes;
    }

    // Reads `count` polymorphic references as T with the device as import 1 (unless told
    // otherwise); empty when the checked archive refused them (lastResult says why).
    template <class T>
    std::vector<Core::RefPtr<T>> load(const std::vector<std::uint8_t>& bytes, std::size_t count = 1,
                                      bool registerDevice = true)
    {
        kit::MemoryStreamReader stream(bytes.data(), bytes.size());
        Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Checked);
        if (registerDevice) {
            in.registerImport(device.get());
        }
        std::vector<Core::RefPtr<T>> loaded(count);
        for (auto& object : loaded) {
            // The loop does not stop at a refusal; the archive remembers it, and it is looked at
            // once after the loop.
            library().loadConstruct(in, object);
        }
        lastResult = in.result();
        if (in.failed()) {
            // A refusal drops everything: if the third of three references is refused, the answer
            // is empty and does not hold the first two.
            loaded.clear();
        }
        return loaded;
    }

    template <class T>
    Core::RefPtr<T> loadOne(const std::vector<std::uint8_t>& bytes)
    {
        auto loaded = load<T>(bytes);
        // A null answer can mean a refusal or a stored null reference; lastResult tells the two
        // apart.
        return loaded.empty() ? Core::RefPtr<T>() : loaded[0];
    }

    Serialization::TypeLibrary& library() { return *Serialization::TypeLibrary::instance(); }

    VfsTest::TempFolder folder;
    Core::RefPtr<Core::FsRoot> tree;
    Core::RefPtr<Render::Device_Dx9> device;
    Serialization::LoadResult lastResult;

    Core::RefPtr<StandInManager<Render::VertexShader>> vertexShaders;
    Core::RefPtr<StandInManager<Render::PixelShader>> pixelShaders;
    Core::RefPtr<StandInManager<BlendState>> blendStates;
    Core::RefPtr<StandInManager<DepthStencilState>> depthStates;
    Core::RefPtr<StandInManager<RasterState>> rasterStates;
    Core::RefPtr<StandInManager<SamplerState>> samplerStates;
    Core::RefPtr<StandInManager<Render::Texture>> textures;

    // Path hashes of the memory files.
    std::uint32_t plainVsh = 0;
    std::uint32_t otherVsh = 0;
    std::uint32_t plainPsh = 0;
    std::uint32_t addBlend = 0;
    std::uint32_t lessDepth = 0;
    std::uint32_t noCull = 0;
    std::uint32_t wrap = 0;
    std::uint32_t stone = 0;

private:
    template <class T>
    void install(Core::RefPtr<StandInManager<T>>& manager)
    {
        manager = Core::makeRef<StandInManager<T>>();
        StandInManager<T>::current = manager.get();
        // The current manager is set before the creator is registered, so the creator has a
        // manager to ask from its first call on.
        device->registerCreator(T::kTypeName, &StandInManager<T>::create);
    }
    template <class T>
    void uninstall(Core::RefPtr<StandInManager<T>>& manager)
    {
        StandInManager<T>::current = nullptr;
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so a manager may never
        // have been installed.
        if (manager) {
            // Both calls need the living manager, because the resources it made were constructed
            // with a reference to it.
            manager->dropDefault();
            manager->setBudget(0);
        }
        manager.reset();
    }

    // Optional, so that SetUp and TearDown choose when the library is swapped in and out, and not
    // the fixture's construction and destruction.
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
    std::vector<Core::RefPtr<Core::Buffer>> m_buffers;
};

} // namespace RenderTest
