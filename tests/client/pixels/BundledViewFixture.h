#pragma once
// A view of the bundled data on the GL device, drawn by Mesa's software rasteriser into a back
// buffer of 320 × 240: the source and build data folders mounted as memory files, the device made
// with the frame's size and the bundled assets loaded. Frames are read back from the back buffer
// and can be written as PNG files.
#include "client/ConvertIniData.h"
#include "client/View/Object/ObjectFixture.h"

#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/GenericManager.h"
#include "platform/render/pixels/PixelFixture.h"
#include "platform/render/pixels/PngFrames.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceSettings.h"
#include "render/Device_Dx9.h"
#include "render/ParameterTypes.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace PixelTest {

class BundledViewFixture : public ObjectTest::ObjectFixture {
protected:
    static constexpr std::uint32_t kWidth = 320;
    static constexpr std::uint32_t kHeight = 240;

    void SetUp() override
    {
        ASSERT_NE(testWindow(), nullptr);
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
    }
    void TearDown() override
    {
        database.reset();
        m_generic.reset();
        ObjectFixture::TearDown();
        m_library.reset();
    }

    // One frame (update with the time in seconds, then render); the back buffer's picture (B, G,
    // R, A, top row first), also written as a frame of the name unless it is empty.
    std::vector<std::uint8_t> drawFrame(const std::function<void()>& update, const std::function<void()>& render,
                                        const std::string& name)
    {
        update();
        frame();
        device->beginFrame();
        render();
        device->endFrame();
        UINT width = 0;
        UINT height = 0;
        std::vector<std::uint8_t> picture = PixelTest::backBufferPicture(device->d3dDevice(), &width, &height);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        if (!name.empty()) {
            saveFrame(name, picture, static_cast<int>(width), static_cast<int>(height));
        }
        return picture;
    }
    // Frames until one drew something and every unit it drew was ready (its material, states and
    // shaders loaded).
    bool drawUntilReady(const std::function<void()>& update, const std::function<void()>& render)
    {
        return tickUntil([&] {
            drawFrame(update, render, "");
            const auto& counters = device->frameStatistics();
            return counters[Render::CommandBuffer_Dx9::Dips] > 0 &&
                   counters[Render::CommandBuffer_Dx9::UnitNotReady] == 0;
        });
    }

    // The client configuration compiled from the bundled sources and loaded as the program loads
    // it at start: the views' parameter sets and their context parameters (the sun's direction and
    // colour, the ambient light) reach the device.
    bool loadClientConfig()
    {
        Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertIniData>().get(),
                                                 tree->conversionProvider());
        Core::FsConversionProvider::rescan(tree->conversionProvider());
        return tickUntil([&] { return parts->config.init(&client); });
    }

    // The pixels of the rectangle [x0, x1) × [y0, y1) near the colour (see near).
    static std::uint32_t countNear(const std::vector<std::uint8_t>& picture, std::uint32_t x0, std::uint32_t y0,
                                   std::uint32_t x1, std::uint32_t y1, std::uint32_t colour)
    {
        std::uint32_t count = 0;
        for (std::uint32_t y = y0; y < std::min(y1, kHeight); ++y) {
            for (std::uint32_t x = x0; x < std::min(x1, kWidth); ++x) {
                count += near(colourAt(picture, x, y), colour) ? 1 : 0;
            }
        }
        return count;
    }

    // 0xRRGGBB at the pixel; white outside the picture.
    static std::uint32_t colourAt(const std::vector<std::uint8_t>& picture, std::uint32_t x, std::uint32_t y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        if (at + 3 >= picture.size()) {
            return 0xFFFFFFFFu;
        }
        return picture[at] | (picture[at + 1] << 8) | (picture[at + 2] << 16);
    }
    // Each channel within 3 of the other's.
    static bool near(std::uint32_t a, std::uint32_t b)
    {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -3 || d > 3) {
                return false;
            }
        }
        return true;
    }
    // The pixel of a point in clip space divided by w (x and y in -1 … 1); false outside.
    static bool pixelOfScreen(const Render::Vector4& screen, std::uint32_t& x, std::uint32_t& y)
    {
        if (screen.x < -1.0f || screen.x > 1.0f || screen.y < -1.0f || screen.y > 1.0f) {
            return false;
        }
        x = std::min(kWidth - 1, static_cast<std::uint32_t>((screen.x + 1.0f) * 0.5f * kWidth));
        y = std::min(kHeight - 1, static_cast<std::uint32_t>((1.0f - screen.y) * 0.5f * kHeight));
        return true;
    }

    Core::RefPtr<Components::AssetDatabase> database;

private:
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

    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
    window::RecordingWindow m_window{WS_POPUP, RECT{0, 0, static_cast<std::int32_t>(kWidth),
                                                    static_cast<std::int32_t>(kHeight)}};
};

} // namespace PixelTest
