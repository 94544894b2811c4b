/*
 * Captures a frame's command buffers into the archive "frame.cb" and checks what ends up in it. A
 * test sets "CaptureFrame" on the registry's "Application" page and runs frames. The device then
 * makes a capture writer, collects the buffers appended during that frame and writes the archive
 * over the following frames. The fixture appends its buffers through the device's frame delegate,
 * so they must be in the list before the frame begins. The capture is over when the device has no
 * writer left, whether it succeeded or was given up with a report.
 */
#include "core/Hash.h"
#include "core/Messaging/Method.h"
#include "core/Registry.h"
#include "core/Vfs/archive/ArchiveFixture.h"
#include "core/Vfs/archive/FukProvider.h"
#include "platform/render/RecordingDevice.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Device_Dx9.h"
#include "render/Helpers/CbWriter_Dx9.h"
#include "services/serialization/TypeLibrary.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Little-endian bytes of a value, as the archives write them.
std::string u32(std::uint32_t value)
{
    // Each cast keeps the lowest byte, so 0x31000001 becomes 01 00 00 31. The list form of the
    // string keeps zero bytes, which a C string would end at.
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
}

std::string dumpName(std::uint32_t hash)
{
    char name[16];
    // The hash is padded on the right with spaces, not with leading zeros: 0xABC gives "ABC", five
    // spaces and ".dump". The longest name takes 8 + 5 characters and the end mark, 14 of the 16
    // bytes.
    std::snprintf(name, sizeof name, "%-8X.dump", hash);
    return name;
}

// A device on a file tree over a folder of its own, with the registry that asks for captures.
class FrameCapture : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsFixture::SetUp();
        // Made with the fixture's memory system, and gone before it.
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        m_registry.emplace(Core::makeRef<Core::Registry>().get());
        d3d::resetScript();
        // These tests do not read the call log. It is shared, so TearDown switches it on again for
        // others.
        d3d::callLog().enabled = false;
        // Counted before the device is made, so that TearDown can tell whether everything created
        // since has been released.
        m_liveAtStart = d3dLiveObjectCount();
        // The file must be in the folder before the tree is initialized over it.
        folder.write("tex/stone.dds", "stone texture bytes");
        tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        {
            // The tree takes its files from the working folder, which is this test's folder only
            // within the block.
            const VfsTest::WorkingFolder inside(folder.path());
            ASSERT_TRUE(tree->initialize(core()));
        }
        // requestCapture() uses the page without checking for null, so it has to exist before any
        // test runs.
        Core::Registry::instance()->createApplicationPage();
        device = Core::makeRef<Render::Device_Dx9>();
        device->setup(nullptr);
        m_onFrame = device->frameDelegate().connect(this, &FrameCapture::onFrame);
    }

    void TearDown() override
    {
        // The connection points at this fixture and goes first, then the device, and then the
        // buffers and the tree that it used.
        m_onFrame.reset();
        device.reset();
        buffers.clear();
        Core::FsRoot::replaceInstance(nullptr);
        tree.reset();
        m_registry.reset();
        m_library.reset();
        // Only meaningful here, after the device and the buffers are gone; earlier, their own
        // objects would still be counted.
        EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
        d3d::callLog().enabled = true;
        d3d::resetScript();
        VfsFixture::TearDown();
    }

    void requestCapture()
    {
        Core::Registry::instance()->findPage("Application")->setInt(Core::StringDatabase::instance()->intern("CaptureFrame"), 1);
    }

    // Frames until the capture writer is gone; false when it does not finish.
    bool framesUntilCaptured()
    {
        // The limit makes a capture that never ends fail the test instead of hanging it. Without a
        // request the first frame already returns true, so call requestCapture() before.
        for (int frame = 0; frame < 100; ++frame) {
            device->beginFrame();
            device->endFrame();
            if (device->captureWriter() == nullptr) {
                return true;
            }
        }
        return false;
    }

    std::string archiveBytes() const
    {
        // Binary mode keeps line-end bytes as they are. A file that is not there gives an empty
        // string.
        std::ifstream in(folder.path() / "frame.cb", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    VfsTest::TempFolder folder;
    Core::RefPtr<Core::FsRoot> tree;
    Core::RefPtr<Render::Device_Dx9> device;
    // Appended to the device by every frame.
    std::vector<Core::RefPtr<Render::CommandBuffer_Dx9>> buffers;

private:
    void onFrame(Render::Device* frameDevice)
    {
        // Runs in every frame, so the same buffers are appended again each time, including while
        // an archive is being written.
        for (const auto& buffer : buffers) {
            static_cast<Render::Device_Dx9*>(frameDevice)->appendCommandBuffer(buffer.get());
        }
    }

    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
    std::optional<TestSupport::ReplacedInstance<Core::Registry>> m_registry;
    Render::Device::DeviceDelegate::ConnectionRef m_onFrame;
    std::size_t m_liveAtStart = 0;
};

TEST_F(FrameCapture, TheFramesBuffersGoIntoTheArchiveWithALinkToEveryFileTheyUse)
{
    IDirect3DDevice9* d3dDevice = device->d3dDevice();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(d3dDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(d3dDevice->CreateVertexDeclaration(elements, &declaration), S_OK);
    const std::uint32_t stone = Core::hashString(0, "/tex/stone.dds");
    const std::uint32_t missing = Core::hashString(0, "/missing.vsh");

    auto buffer = Core::makeRef<Render::CommandBuffer_Dx9>();
    buffer->setVertexDeclaration(declaration);
    // The hash ties the texture object to its file, and it is how the capture knows which file to
    // link.
    buffer->setTexture(0, texture, stone);
    buffer->setVertexShader(nullptr, missing); // a file that is not there: nothing to link
    // The test gives up its own references, leaving the buffer to keep the declaration and the
    // texture alive.
    safeRelease(declaration);
    safeRelease(texture);
    buffers.push_back(buffer);

    requestCapture();
    ASSERT_TRUE(framesUntilCaptured());
    buffers.clear();
    // The fixture's list was emptied just before, so the local pointer must be the only reference
    // left.
    EXPECT_EQ(buffer->referenceCount(), 1u) << "the capture let its buffers go";

    // The archive holds the description and the texture's link.
    const std::string bytes = archiveBytes();
    ASSERT_FALSE(bytes.empty());
    // The archive is read back from memory and mounted under a node of its own, so its entries are
    // checked through the file tree like other files.
    auto memory = Core::makeRef<Core::FsMemoryProvider>();
    auto archive = VfsTest::memoryFile(memory.get(), "frame.cb", bytes);
    auto target = makeNode(nullptr, "check", true);
    ASSERT_TRUE(Core::FsNode::insertInto(target.get(), Core::FsNode::kInsertBehind, top()));
    auto provider = Core::makeRef<Core::FukProvider>();
    ASSERT_TRUE(Core::FukProvider::mount(archive.get(), provider.get(), target.get(), Core::FsNode::kInsertBehind));

    std::vector<std::string> names;
    for (const Core::FsNode* child = target->firstChild(); child != nullptr; child = child->nextSibling()) {
        names.emplace_back(child->name());
    }
    std::sort(names.begin(), names.end());
    // Exactly two entries, so the shader file that does not exist left none. After sorting, the
    // dump comes first because hexadecimal digits and capitals order before the small "c".
    EXPECT_EQ(names, (std::vector<std::string>{dumpName(stone), "cb.desc"}));
    EXPECT_EQ(VfsTest::contentOf(target->findChild(dumpName(stone).c_str())), "stone texture bytes");

    // One buffer named "todo", stored as a polymorphic object (type key, version, object
    // reference, body) whose device is the import.
    const std::string description = VfsTest::contentOf(target->findChild("cb.desc"));
    const std::string head = std::string(1, '\0') + u32(1) + std::string(2, '\0') + u32(4) + "todo" +
                             std::string(1, '\0') + u32(Serialization::TypeLibrary::keyOf("Render::CommandBuffer_Dx9")) +
                             std::string(1, '\1') + u32(0x31000001u) + u32(0xFE880887u) + std::string(1, '\0') +
                             u32(0x63000001u);
    ASSERT_GE(description.size(), head.size());
    EXPECT_EQ(description.substr(0, head.size()), head);

    // Takes the archive's nodes out of the tree while the provider behind them still exists.
    Core::FsNode::removeProviderNodes(target.get(), provider.get());
}

TEST_F(FrameCapture, BuffersOfLaterFramesAndNullBuffersAreNotCaptured)
{
    auto first = Core::makeRef<Render::CommandBuffer_Dx9>();
    buffers.push_back(first);
    requestCapture();
    // Beginning the frame makes the writer and appends the first buffer through onFrame. The null
    // one is added within the same frame, so only the null check can keep it out.
    device->beginFrame();
    Render::CbWriter_Dx9* writer = device->captureWriter();
    ASSERT_NE(writer, nullptr);
    device->appendCommandBuffer(nullptr);
    device->endFrame();
    // The request is used up by one frame; otherwise every later frame would start a capture.
    EXPECT_FALSE(device->captureRequested());
    EXPECT_EQ(writer->bufferCount(), 1u);
    ASSERT_EQ(device->captureWriter(), writer) << "the archive is being written";
    // The writer still exists because writing takes more than this frame, but its list is closed:
    // the count stays at 1.
    writer->add(first.get(), "late");
    EXPECT_EQ(writer->bufferCount(), 1u) << "writing has begun";
    ASSERT_TRUE(framesUntilCaptured());
}

TEST_F(FrameCapture, ACaptureThatCannotBeWrittenIsReportedAndDropped)
{
    TestSupport::RecordedReports reports;
    // No file tree: no physical root provider.
    Core::FsRoot::replaceInstance(nullptr);
    requestCapture();
    device->beginFrame();
    device->endFrame();
    // Unlike a capture being written, a failed one is dropped by the end of its first frame.
    EXPECT_EQ(device->captureWriter(), nullptr);
    Core::FsRoot::replaceInstance(tree.get());

    // A folder in the archive's place: the file cannot be opened.
    std::filesystem::create_directories(folder.path() / "frame.cb");
    requestCapture();
    device->beginFrame();
    device->endFrame();
    EXPECT_EQ(device->captureWriter(), nullptr);

    // The whole list is compared, so each failure must be reported once and in this order, with
    // nothing else reported in between.
    EXPECT_EQ(reports.lines(),
              (std::vector<std::string>{".\\Helpers\\CbWriter_Dx9(80) : Report from 'Render::CbWriter_Dx9::writeStep' : "
                                        "no physical root provider\n",
                                        ".\\Helpers\\CbWriter_Dx9(87) : Report from 'Render::CbWriter_Dx9::writeStep' : "
                                        "unable to open frame.cb for writing\n"}));
}

} // namespace
