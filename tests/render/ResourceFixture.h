#pragma once
// A set-up Direct3D 9 device over the recording device and a whole file tree (its built-in
// resources hold the invalid and streaming textures) on a folder of its own; files made in
// memory go into the tree's root. Every seam object must be gone again when the test ends.
#include "core/RefPtr.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/VfsFixture.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/Device_Dx9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace RenderTest {

class ResourceFixture : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsFixture::SetUp();
        d3d::resetScript();
        d3d::callLog().clear();
        m_liveAtStart = d3dLiveObjectCount();
        m_previousDesktop = window::setDesktopWindow(&m_desktop);
        tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        {
            const VfsTest::WorkingFolder inside(m_folder.path());
            ASSERT_TRUE(tree->initialize(core()));
        }
        device = Core::makeRef<Render::Device_Dx9>();
        device->setup(nullptr);
        // The managers' defaults load first, so that the tests' logs hold only their own calls.
        for (std::size_t i = 0; i < Render::Device_Dx9::DataManagerCount; ++i) {
            const Core::ResourceBase* fallback =
                device->dataManager(static_cast<Render::Device_Dx9::DataManager>(i))->defaultResource();
            ASSERT_TRUE(fallback == nullptr || loadEnded(*fallback));
        }
    }

    void TearDown() override
    {
        m_diskFiles.clear();
        device.reset();
        Core::FsRoot::replaceInstance(nullptr);
        tree.reset();
        EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
        window::setDesktopWindow(m_previousDesktop);
        d3d::resetScript();
        VfsFixture::TearDown();
    }

    // A memory file of the bytes in the tree's root (announced as no change, so that nothing
    // reloads it); its path hash.
    std::uint32_t addFile(const std::string& name, const std::vector<char>& bytes)
    {
        return addFileIn("/", name, bytes);
    }

    // The same in the folder at the absolute path, made when missing.
    std::uint32_t addFileIn(const std::string& folderPath, const std::string& name, const std::vector<char>& bytes)
    {
        Core::FsNode* directory = folder(folderPath);
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(bytes));
        const Core::FsNode::Link node =
            Core::FsMemoryProvider::createNode(buffer.get(), tree->memoryProvider(), name.c_str());
        tree->suspendNotifications();
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory));
        tree->resumeNotifications();
        return node->pathHash();
    }

    // The folder at the absolute path, made (as a directory node) when missing.
    Core::FsNode* folder(const std::string& path)
    {
        Core::FsNode* at = tree->root();
        std::size_t start = 1;
        while (start < path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string name = path.substr(start, end - start);
            Core::FsNode* child = at->findChild(name);
            if (child == nullptr) {
                const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name.c_str()));
                EXPECT_TRUE(Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, at));
                child = made.get();
            }
            at = child;
            start = end + 1;
        }
        return at;
    }

    // The files of the disk folder with the ending as memory files of the tree's folder at the
    // absolute path, each with the files derived from it.
    void mountDiskFiles(const std::filesystem::path& from, const std::string& folderPath, const std::string& ending)
    {
        Core::FsNode* directory = folder(folderPath);
        for (const auto& entry : std::filesystem::directory_iterator(from)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !name.ends_with(ending)) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            m_diskFiles.push_back(Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(
                std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))));
            const Core::FsNode::Link node =
                Core::FsMemoryProvider::createNode(m_diskFiles.back().get(), tree->memoryProvider(), name.c_str());
            tree->suspendNotifications();
            ASSERT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory));
            tree->resumeNotifications();
            tree->conversionProvider()->update(*node);
        }
    }

    // The bundled data a view's passes draw with (materials, shaders, render targets, texture
    // shaders and effects), as memory files, with the shaders' handles registered.
    void mountBundledRenderData()
    {
        const std::filesystem::path data = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data";
        mountDiskFiles(data / "materials", "/materials", ".matsource");
        mountDiskFiles(data / "shader", "/shader", ".fxh");
        mountDiskFiles(data / "rendertarget" / "00", "/rendertarget", ".rtsource");
        mountDiskFiles(data / "textureshader", "/textureshader", ".tssource");
        mountDiskFiles(data, "/", ".fx");
        ASSERT_TRUE(Render::Device_Dx9::registerShaderHandles(tree->root()));
    }

    // Runs frames until the resource's load has ended, loaded or failed.
    bool loadEnded(const Core::ResourceBase& resource)
    {
        return tickUntil([&] { return resource.isLoaded() || resource.hasFailed(); });
    }

    // The log lines from the mark on.
    static std::vector<std::string> logSince(std::size_t mark)
    {
        const auto& lines = d3d::callLog().lines;
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())),
                                        lines.end());
    }
    static std::size_t logMark() { return d3d::callLog().lines.size(); }

    d3d::RecordingDevice& recording() const { return *d3d::recordingDevice(device->d3dDevice()); }

    template <class T>
    static void put(std::vector<char>& bytes, T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }

    Core::RefPtr<Core::FsRoot> tree;
    Core::RefPtr<Render::Device_Dx9> device;

private:
    std::vector<Core::RefPtr<Core::Buffer>> m_diskFiles;
    VfsTest::TempFolder m_folder;
    window::RecordingWindow m_desktop{WS_POPUP, RECT{0, 0, 1920, 1080}};
    window::Window* m_previousDesktop = nullptr;
    std::size_t m_liveAtStart = 0;
};

// "#<handle>" as the call log names an object.
inline std::string nameOf(const IUnknown* object)
{
    return object != nullptr ? "#" + std::to_string(object->handle()) : "null";
}

} // namespace RenderTest
