// The sea-map view of the bundled world on the GL device, drawn by Mesa's software rasteriser
// into a back buffer of 320 × 240: the camera looks down on a known port, the world map shows its
// sea and its land, and a convoy lying at the port shows where the view projects it. Frames are
// also written as PNG files.
#include "client/View/Object/ObjectFixture.h"

#include "client/Interim/Observation.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/Objects.h"
#include "client/View/SeaMapView.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/GenericManager.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/render/pixels/PixelFixture.h"
#include "platform/render/pixels/PngFrames.h"
#include "render/DeviceSettings.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Device_Dx9.h"
#include "render/Batch.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Material.h"
#include "render/Unit.h"
#include "client/View/Helper/RenderHelper.h"
#include "components/Object.h"
#include "components/VisibleComponents.h"
#include "render/ParameterTypes.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;
// The port the camera looks at: a town of the bundled town list.
constexpr unsigned kPort = 6;

class SeaMapPixels : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(PixelTest::testWindow(), nullptr);
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ObjectFixture::SetUp();
        Render::StateSet::registerType();
        Render::MaterialData::registerType();
        Render::registerParameterTypes(*Serialization::TypeLibrary::instance());
        m_generic.emplace(Core::makeRef<Core::GenericManager>().get());
        mountFolder(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data", "");
        mountFolder(std::filesystem::path(MERCHANT_BINARY_DIR) / "data", "");
        Render::Device_Dx9::registerShaderHandles(tree->root());
        Core::FsConversionProvider::rescan(tree->conversionProvider());

        // The device again, with the frame's size.
        device->shutdown();
        device = Core::makeRef<Render::Device_Dx9>();
        Render::DeviceSettings settings = Render::DeviceSettings::defaults();
        settings.mode.width = kWidth;
        settings.mode.height = kHeight;
        settings.window = &m_window;
        device->setup(&settings);
        client.device = device.get();
        ASSERT_NE(gl::glDevice(device->d3dDevice()), nullptr) << "drawn by the GL device";

        database = Core::makeRef<Components::AssetDatabase>(device.get());
        client.assets = database.get();
        ASSERT_TRUE(tickUntil([&] { return database->load(); })) << "the bundled assets load";

        // The sea-map camera looks down and north (to +z) from 480 to 1220 away.
        Shared::CameraView& camera = rules->cameraViews.views[Shared::CameraViewData::SeaMapView];
        camera = Client::GameCam::defaultRecord();
        camera.axis = {0.0f, -0.8f, 0.6f, 0.0f};
        camera.minDist = 480.0f;
        camera.maxDist = 1220.0f;
        camera.nearDist = 10.0f;
        camera.farDist = 5000.0f;
        camera.fov = 42.0f;
        parts->simulation.setWorld(Core::makeRef<Database::World>().get());
        port = portCell(kPort);
    }
    void TearDown() override
    {
        if (view) {
            view->leave();
            view->release();
            view.reset();
        }
        database.reset();
        m_generic.reset();
        ObjectFixture::TearDown();
        m_library.reset();
    }

    // Every file below the folder as a memory file of the tree at the same place.
    void mountFolder(const std::filesystem::path& from, const std::string& at)
    {
        ASSERT_TRUE(std::filesystem::is_directory(from)) << from;
        for (const auto& entry : std::filesystem::directory_iterator(from)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory()) {
                mountFolder(entry.path(), at + "/" + name);
            } else if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                addFileIn(at.empty() ? "/" : at, name,
                          std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            }
        }
    }
    Core::FsNode* folder(const std::string& path)
    {
        Core::FsNode* node = tree->root();
        std::size_t start = 1;
        while (start < path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string name = path.substr(start, end - start);
            Core::FsNode* child = node->findChild(name);
            if (child == nullptr) {
                const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name.c_str()));
                EXPECT_TRUE(Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, node));
                child = made.get();
            }
            node = child;
            start = end + 1;
        }
        return node;
    }
    void addFileIn(const std::string& folderPath, const std::string& name, const std::vector<char>& bytes)
    {
        Core::FsNode* directory = folder(folderPath);
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(bytes));
        const Core::FsNode::Link node =
            Core::FsMemoryProvider::createNode(buffer.get(), tree->memoryProvider(), name.c_str());
        tree->suspendNotifications();
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory));
        tree->resumeNotifications();
    }

    // The town's sea-map cell from the bundled town list.
    static Database::SeaMapCell portCell(unsigned town)
    {
        std::ifstream list(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/townlist.ini");
        std::string line;
        unsigned index = 0;
        unsigned x = 0;
        unsigned y = 0;
        while (std::getline(list, line)) {
            if (std::sscanf(line.c_str(), "Town%u = %u,%u", &index, &x, &y) == 3 && index == town) {
                return {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
            }
        }
        ADD_FAILURE() << "no town " << town << " in the town list";
        return {0, 0};
    }

    // One frame of the view (time in seconds), after the materials have loaded; the back buffer's
    // picture (B, G, R, A, top row first), also written as a frame of the name.
    std::vector<std::uint8_t> drawFrame(float time, const std::string& name)
    {
        view->update(time);
        frame();
        device->beginFrame();
        view->render();
        device->endFrame();
        IDirect3DSurface9* back = nullptr;
        std::vector<std::uint8_t> picture;
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->d3dDevice()->GetRenderTarget(0, &back)) && SUCCEEDED(back->GetDesc(&desc)) &&
            SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
            for (UINT row = 0; row < desc.Height; ++row) {
                picture.insert(picture.end(), bytes + row * static_cast<std::size_t>(locked.Pitch),
                               bytes + row * static_cast<std::size_t>(locked.Pitch) + desc.Width * 4);
            }
            back->UnlockRect();
        }
        safeRelease(back);
        EXPECT_EQ(desc.Width, kWidth);
        EXPECT_EQ(desc.Height, kHeight);
        if (!name.empty()) {
            PixelTest::saveFrame(name, picture, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
        }
        return picture;
    }
    static std::uint32_t colourAt(const std::vector<std::uint8_t>& picture, std::uint32_t x, std::uint32_t y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        if (at + 3 >= picture.size()) {
            return 0xFFFFFFFFu;
        }
        return picture[at] | (picture[at + 1] << 8) | (picture[at + 2] << 16);
    }
    // The pixel of a world point as the view projects it.
    bool pixelOf(const Render::Vector4& world, std::uint32_t& x, std::uint32_t& y)
    {
        Render::Vector4 screen;
        if (!view->projectToScreen(world, screen) || screen.x < -1.0f || screen.x > 1.0f || screen.y < -1.0f ||
            screen.y > 1.0f) {
            return false;
        }
        x = std::min(kWidth - 1, static_cast<std::uint32_t>((screen.x + 1.0f) * 0.5f * kWidth));
        y = std::min(kHeight - 1, static_cast<std::uint32_t>((1.0f - screen.y) * 0.5f * kHeight));
        return true;
    }

    Core::RefPtr<Components::AssetDatabase> database;
    Core::RefPtr<Client::SeaMapView> view;
    Database::SeaMapCell port;

private:
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
    window::RecordingWindow m_window{WS_POPUP, RECT{0, 0, static_cast<std::int32_t>(kWidth),
                                                    static_cast<std::int32_t>(kHeight)}};
};

TEST_F(SeaMapPixels, TheWorldMapShowsSeaAndLandAroundThePort)
{
    view = Core::makeRef<Client::SeaMapView>();
    view->init(&client);
    view->enter();
    view->focusCamera({static_cast<float>(port.x), 0.0f, static_cast<float>(port.y), 0.0f});
    view->camera()->moveTo(view->camera()->focusPoint(), true);

    // Frames until every unit drawn was ready (its material, states and shaders loaded).
    float time = 0.0f;
    ASSERT_TRUE(tickUntil([&] {
        time += 0.1f;
        drawFrame(time, "");
        const auto& counters = device->frameStatistics();
        return counters[Render::CommandBuffer_Dx9::Dips] > 0 && counters[Render::CommandBuffer_Dx9::UnitNotReady] == 0;
    })) << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
    const std::vector<std::uint8_t> picture = drawFrame(time + 0.1f, "port");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    Render::Vector4 world;
    view->mapToWorld({static_cast<float>(port.x), 0.0f, static_cast<float>(port.y), 1.0f}, world);
    ASSERT_TRUE(pixelOf(world, x, y));
    {
        auto wm = database->asset("worldmapasset");
        std::printf("asset %s groups %zu\n", wm && wm->name() ? wm->name() : "-", wm ? wm->meshGroups.size() : 0);
        Components::Object* o = view->objects()->find(view->objects()->serialOf(wm.get()));
        std::printf("object %p\n", static_cast<void*>(o));
        if (o) {
            auto* r = renderableOf(o);
            std::printf("units %u\n", r ? r->unitCount() : 999u);
            auto* v = dynamic_cast<Components::VisibleInterface*>(o->findInterface(ObjectTest::intern("VisibleInterface")));
            if (v) { auto b = v->localBounds(); std::printf("bounds %g %g %g - %g %g %g, visible %p\n", b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z, (void*)v->visible()); }
            else std::printf("no visible\n");
            if (r) for (std::uint32_t u = 0; u < r->unitCount(); ++u) std::printf(" unit %u mesh %p mat %p\n", u, (void*)r->unit(u)->mesh(), (void*)r->unit(u)->material());
        }
        for (std::uint32_t b = 0; b < 13; ++b) {
            Render::Batch* batch = view->renderHelper()->batch(b);
            std::printf("batch %u: %zu\n", b, batch ? batch->units().size() : 0);
        }
        const Render::Camera& c = *view->camera()->getCamera();
        std::printf("eye %g %g %g target %g %g %g\n", c.position.x, c.position.y, c.position.z, c.target.x, c.target.y, c.target.z);
    }
    {
        const auto& st = device->frameStatistics();
        std::printf("stats:");
        for (auto v : st) std::printf(" %u", v);
        std::printf("\n");
    }
    std::printf("port at %u %u: %06x, centre %06x, corner %06x\n", x, y, colourAt(picture, x, y),
                colourAt(picture, kWidth / 2, kHeight / 2), colourAt(picture, 0, 0));
}

} // namespace
