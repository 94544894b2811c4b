#pragma once
// A Direct3D 9 device over the recording device and recording windows, with a stepping clock
// and a file tree holding the built-in resources (the device's invalid and streaming textures);
// every seam object must be gone again when the test ends.
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsResourceProvider.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/TickSource.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/DeviceSettings.h"
#include "render/Device_Dx9.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace RenderTest {

// Every read moves the clock on by one step.
class SteppingClock : public kit::TickSource {
public:
    static constexpr std::uint64_t kFrequency = 1000000;
    static constexpr std::uint64_t kStep = 5000; // 5 ms

    std::uint64_t tickCounter() const override { return m_ticks += kStep; }
    std::uint64_t ticksPerSecond() const override { return kFrequency; }

private:
    mutable std::uint64_t m_ticks = 0;
};

// "#<handle>" as the call log names an object.
inline std::string logName(const IUnknown* object)
{
    return object != nullptr ? "#" + std::to_string(object->handle()) : "null";
}

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d::resetScript();
        d3d::callLog().clear();
        m_liveAtStart = d3dLiveObjectCount();
        m_previousDesktop = window::setDesktopWindow(&desktop);
        kit::TickSource::replaceInstance(std::make_unique<SteppingClock>());
        m_strings.emplace(Core::makeRef<Core::StringDatabase>().get());
        m_tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(m_tree.get());
        m_tree->createTree();
        Core::makeRef<Core::FsResourceProvider>()->insertResources(m_tree->root());
    }

    void TearDown() override
    {
        device.reset();
        Core::FsRoot::replaceInstance(nullptr);
        m_tree.reset();
        m_strings.reset();
        EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
        kit::TickSource::replaceInstance(nullptr);
        window::setDesktopWindow(m_previousDesktop);
        d3d::resetScript();
    }

    // Settings over the test's own window.
    Render::DeviceSettings settingsForWindow()
    {
        Render::DeviceSettings settings = Render::DeviceSettings::defaults();
        settings.window = &appWindow;
        return settings;
    }

    // A device set up with the settings (the defaults when none).
    Render::Device_Dx9& makeDevice(const Render::DeviceSettings* settings)
    {
        device = Core::makeRef<Render::Device_Dx9>();
        device->setup(settings);
        return *device;
    }

    // The log lines from the first one equal to the text on.
    static std::vector<std::string> logFrom(const std::string& line)
    {
        const auto& lines = d3d::callLog().lines;
        const std::ptrdiff_t at = d3d::callLog().find(line);
        return at < 0 ? std::vector<std::string>() : std::vector<std::string>(lines.begin() + at, lines.end());
    }

    d3d::RecordingDevice& recording() const { return *d3d::recordingDevice(device->d3dDevice()); }

    window::RecordingWindow desktop{WS_POPUP, RECT{0, 0, 1920, 1080}};
    window::RecordingWindow appWindow;
    Core::RefPtr<Render::Device_Dx9> device;

private:
    std::size_t m_liveAtStart = 0;
    window::Window* m_previousDesktop = nullptr;
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> m_strings;
    Core::RefPtr<Core::FsRoot> m_tree;
};

} // namespace RenderTest
