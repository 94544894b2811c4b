/*
 * Builds the settings record that the device's setup falls back on when its caller gives none. The
 * values are put together once, on the first call of defaults, and later calls return the same
 * constant record. Default files are given as path hashes, not as names.
 */
#include "render/DeviceSettings.h"

#include "core/Hash.h"
#include "platform/render/D3d9.h"

namespace Render {

namespace {

constexpr std::uint32_t kKiB = 1024;
constexpr std::uint32_t kMiB = 1024 * kKiB;

DeviceSettings::ManagerSettings managerDefaults(std::uint32_t budget, const char* path)
{
    // Both hash fields get the same value: a 128 KiB shader budget gives {131072, hash, hash}.
    const std::uint32_t hash = Core::hashString(0, path);
    return {budget, hash, hash};
}

DeviceSettings makeDefaults()
{
    DeviceSettings settings;
    settings.mode = {1280, 720, 6, 0, 60};
    settings.fullscreen = 0;
    settings.window = nullptr;
    settings.textureBudget = 64 * kMiB;
    settings.fallbackTexture = Core::hashString(0, "/invalid2d.dds");
    settings.streamingTexture = Core::hashString(0, "/streaming2d.dds");
    settings.vertexBufferBudget = 64 * kMiB;
    settings.indexBufferBudget = 32 * kMiB;
    settings.vertexShader = managerDefaults(128 * kKiB, "/default.vsh");
    settings.pixelShader = managerDefaults(128 * kKiB, "/default.psh");
    settings.blendState = managerDefaults(160 * kKiB, "/default.blendstate");
    settings.rasterState = managerDefaults(80 * kKiB, "/default.rasterstate");
    settings.depthStencilState = managerDefaults(208 * kKiB, "/default.depthstencilstate");
    settings.samplerState = managerDefaults(160 * kKiB, "/default.samplerstate");
    settings.deviceType = DeviceSettings::Hal;
    settings.behaviourFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    return settings;
}

} // namespace

const DeviceSettings& DeviceSettings::defaults()
{
    // The initialiser runs once, even when several threads arrive together.
    static const DeviceSettings settings = makeDefaults();
    return settings;
}

} // namespace Render
