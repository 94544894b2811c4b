// The cursor manager: four cursor images turned into device surfaces once loaded, the selected
// one shown through the device with its hot spot, changed images shown again at once.
#include "render/ResourceFixture.h"
#include "support/ImageFiles.h"
#include "support/ReplacedInstance.h"

#include "client/CursorManager.h"
#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "render/Surface.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

class CursorManagerTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        cursors = Core::makeRef<Client::CursorManager>();
        m_generic.emplace(Core::makeRef<Core::GenericManager>().get());
        Core::FsNode::Link ui = Core::FsNode::Link::adopt(new Core::FsNode(tree->memoryProvider(), 0, true, "ui"));
        ASSERT_TRUE(Core::FsNode::insertInto(ui.get(), Core::FsNode::kInsertBehind, tree->root()));
        Core::FsNode::Link cursors =
            Core::FsNode::Link::adopt(new Core::FsNode(tree->memoryProvider(), 0, true, "cursors"));
        ASSERT_TRUE(Core::FsNode::insertInto(cursors.get(), Core::FsNode::kInsertBehind, ui.get()));
        m_folder = cursors.get();
    }

    void TearDown() override
    {
        cursors.reset();
        m_buffers.clear();
        m_generic.reset();
        ResourceFixture::TearDown();
    }

    // An 8 x 8 picture of one colour.
    static std::vector<char> image(std::uint8_t red)
    {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 64; ++i) {
            pixels.insert(pixels.end(), {red, 10, 20, 255});
        }
        return TestSupport::pngFile(8, 8, 4, pixels);
    }

    // Puts the file into "/ui/cursors", in place of one of the name; without announcing it.
    void putImage(const char* name, const std::vector<char>& bytes)
    {
        tree->suspendNotifications();
        for (Core::FsNode* child = m_folder->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (child->name() == std::string(name)) {
                Core::FsNode::removeChild(m_folder, child);
                break;
            }
        }
        m_buffers.push_back(Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>(bytes))));
        const Core::FsNode::Link node =
            Core::FsMemoryProvider::createNode(m_buffers.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, m_folder));
        tree->resumeNotifications();
    }

    void putAllImages()
    {
        putImage("arrow.png", image(1));
        putImage("busy.png", image(2));
        putImage("hand.png", image(3));
        putImage("cross.png", image(4));
    }

    // The cursors the device was given since the mark, as "x, y".
    static std::vector<std::string> shown(std::size_t mark)
    {
        std::vector<std::string> spots;
        for (const std::string& line : logSince(mark)) {
            if (line.rfind("SetCursorProperties(", 0) == 0) {
                spots.push_back(line.substr(20, line.find(", #") - 20));
            }
        }
        return spots;
    }

    bool allLoaded()
    {
        return tickUntil([&] {
            for (std::int32_t i = 0; i < Client::CursorManager::kCursorCount; ++i) {
                if (cursors->surface(i) == nullptr && present[static_cast<std::size_t>(i)]) {
                    return false;
                }
            }
            return true;
        });
    }

    Core::RefPtr<Client::CursorManager> cursors;
    std::array<bool, 4> present{true, true, true, true};

private:
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
    Core::FsNode* m_folder = nullptr;
    std::vector<Core::RefPtr<Core::Buffer>> m_buffers;
};

TEST_F(CursorManagerTest, CursorZeroIsCurrentAfterInitAndShownOnceItsImageLoads)
{
    putAllImages();
    EXPECT_EQ(cursors->currentCursor(), -1);
    const auto mark = logMark();
    ASSERT_TRUE(cursors->init(device.get()));
    EXPECT_EQ(cursors->currentCursor(), 0);
    EXPECT_TRUE(shown(mark).empty()) << "nothing before the image has loaded";
    ASSERT_TRUE(allLoaded());
    EXPECT_EQ(shown(mark), std::vector<std::string>{"1, 1"});
    EXPECT_TRUE(cursors->surface(0)->isSystemMemory());
    EXPECT_EQ(cursors->surface(0)->width(), 8u);
}

// Cursor 2 chosen before its image loads is current and shown with its hot spot once it does;
// choosing it again calls no device, and indices outside 0..3 change nothing.
TEST_F(CursorManagerTest, ACursorChosenBeforeItsImageLoadsIsShownWhenItDoes)
{
    putAllImages();
    const auto mark = logMark();
    cursors->init(device.get());
    cursors->setCursor(2);
    EXPECT_EQ(cursors->currentCursor(), 2);
    ASSERT_TRUE(allLoaded());
    EXPECT_EQ(shown(mark), std::vector<std::string>{"7, 1"});

    const auto again = logMark();
    cursors->setCursor(2);
    for (const std::int32_t outside : {5, -1, 4}) {
        cursors->setCursor(outside);
    }
    EXPECT_EQ(cursors->currentCursor(), 2);
    EXPECT_TRUE(shown(again).empty());

    cursors->setCursor(1);
    cursors->setCursor(3);
    EXPECT_EQ(shown(again), (std::vector<std::string>{"4, 11", "0, 0"}));
    EXPECT_EQ(cursors->currentCursor(), 3);
}

// A changed image of the current cursor is shown without a new choice.
TEST_F(CursorManagerTest, AChangedImageOfTheCurrentCursorIsShownAtOnce)
{
    putAllImages();
    cursors->init(device.get());
    ASSERT_TRUE(allLoaded());
    Render::Surface* before = cursors->surface(0);

    const auto mark = logMark();
    putImage("arrow.png", image(200));
    const auto change = Core::makeRef<Core::FsRoot::MsgNodeChangeMessage>(Core::hashString(0, "/ui/cursors/arrow.png"));
    systemQueue().post(*change);
    ASSERT_TRUE(tickUntil([&] { return cursors->surface(0) != before; }));
    ASSERT_FALSE(shown(mark).empty());
    EXPECT_EQ(shown(mark).back(), "1, 1");
}

// A missing image: its cursor is never chosen. An image that makes no surface: its cursor keeps
// none and is not shown, though it can be chosen.
TEST_F(CursorManagerTest, MissingAndBrokenImagesShowNothing)
{
    putImage("arrow.png", image(1));
    putImage("hand.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    present = {true, false, false, false};
    const auto mark = logMark();
    cursors->init(device.get());
    ASSERT_TRUE(allLoaded());
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(cursors->surface(2), nullptr);

    cursors->setCursor(1);
    EXPECT_EQ(cursors->currentCursor(), 0) << "no image, no choice";
    cursors->setCursor(2);
    EXPECT_EQ(cursors->currentCursor(), 2);
    EXPECT_EQ(shown(mark), std::vector<std::string>{"1, 1"});

    cursors->release();
    EXPECT_EQ(cursors->device(), nullptr);
    EXPECT_EQ(cursors->surface(0), nullptr);
}

// The bundled cursor images are the four files the manager names, and each makes a surface.
TEST_F(CursorManagerTest, TheBundledImagesMakeTheFourCursors)
{
    for (const char* path : Client::CursorManager::kImagePaths) {
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data" + path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::string name = std::string(path).substr(std::string("/ui/cursors/").size());
        putImage(name.c_str(), std::vector<char>(std::istreambuf_iterator<char>(in), {}));
    }
    cursors->init(device.get());
    ASSERT_TRUE(allLoaded());
    for (std::int32_t i = 0; i < Client::CursorManager::kCursorCount; ++i) {
        EXPECT_EQ(cursors->surface(i)->width(), 32u) << i;
        EXPECT_EQ(cursors->surface(i)->height(), 32u) << i;
    }
}

} // namespace
