#pragma once
#include "platform/window/Window.h"
#include "render/DisplayMode.h"

#include <cstdint>

namespace Render {

// What the application hands the device's setup: the display, the window, the device type and
// the budgets and default files of the resource managers.
struct DeviceSettings {
    // The size the application writes into the first field; the device does not read it.
    static constexpr std::uint32_t kRecordSize = 144;

    // Rows of deviceType.
    enum DeviceTypeRow : std::uint32_t { Hal = 0, Software = 1, Reference = 2, NullReference = 3 };

    // One manager's budget and default file; the second hash names the same file and is not read.
    struct ManagerSettings {
        std::uint32_t budget = 0;
        std::uint32_t defaultPathHash = 0;
        std::uint32_t secondPathHash = 0;
    };

    std::uint32_t size = kRecordSize;
    // Its flags are not read by setup.
    DisplayMode mode;
    // Non-zero: full screen.
    std::uint32_t fullscreen = 0;
    // Null: the desktop window.
    HWND window = nullptr;
    std::uint32_t textureBudget = 0;
    std::uint32_t fallbackTexture = 0;
    std::uint32_t streamingTexture = 0;
    std::uint32_t vertexBufferBudget = 0;
    std::uint32_t vertexBufferUnused[2] = {};
    std::uint32_t indexBufferBudget = 0;
    std::uint32_t indexBufferUnused[2] = {};
    ManagerSettings vertexShader;
    ManagerSettings pixelShader;
    ManagerSettings blendState;
    ManagerSettings rasterState;
    ManagerSettings depthStencilState;
    ManagerSettings samplerState;
    std::uint32_t deviceType = Hal;
    // Direct3D behaviour flags for creating the device.
    std::uint32_t behaviourFlags = 0;

    // The process-wide record used when setup is given none (filled once; its window is null).
    static const DeviceSettings& defaults();
};

} // namespace Render
