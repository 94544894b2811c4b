// The files the client shows and links while it starts: the boot image and the render-target
// sets of the five detail levels (the views' reflection, refraction, shadow, minimap and
// post-effect targets).
#include "Files.h"

#include "common/DdsImage.h"

#include <array>
#include <cstdint>
#include <string>

namespace Worldgen {

std::string bootImageDds()
{
    // 128 x 64 pixels of 32-bit A8R8G8B8 without mipmaps: a dark sea under a lighter sky with a
    // sail-coloured band across the middle.
    constexpr std::uint32_t kWidth = 128;
    constexpr std::uint32_t kHeight = 64;
    std::string bytes;
    ToolsCommon::appendDdsA8R8G8B8Header(bytes, kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint32_t colour = y < kHeight / 2 ? 0xFF8FA9C4u - (y << 16) : 0xFF1C3A5Au + ((kHeight - y) << 8);
            if (y >= 28 && y < 36 && x >= 16 && x < kWidth - 16) {
                colour = 0xFFE8DCC0u;
            }
            ToolsCommon::appendLittle32(bytes, colour);
        }
    }
    return bytes;
}

std::string menuLogoDds()
{
    // 350 x 64 pixels of 32-bit A8R8G8B8 without mipmaps, transparent around a red pennant with a
    // golden rim and a white sail on it.
    constexpr std::int32_t kWidth = 350;
    constexpr std::int32_t kHeight = 64;
    std::string bytes;
    ToolsCommon::appendDdsA8R8G8B8Header(bytes, kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            // The pennant narrows towards its tip: half its height at x is 30 - x / 14.
            const std::int32_t half = 30 - x / 14;
            const std::int32_t dy = y < 32 ? 31 - y : y - 32;
            std::uint32_t colour = 0x00000000u;
            if (dy < half - 3) {
                colour = 0xFF8C1C1Cu + (static_cast<std::uint32_t>(dy) << 17);
                // The sail: a triangle near the hoist.
                if (x >= 24 && x < 64 && y >= 12 && y < 52 && (x - 24) < (52 - y)) {
                    colour = 0xFFF4EEDCu;
                }
            } else if (dy < half) {
                colour = 0xFFD4A840u;
            }
            ToolsCommon::appendLittle32(bytes, colour);
        }
    }
    return bytes;
}

std::string menuBackgroundDds()
{
    // 320 x 200 pixels (the ratio of 1920 x 1200) of 32-bit A8R8G8B8 without mipmaps: an evening
    // sky over a dark sea, with a low coast on the horizon and bands of light on the water.
    constexpr std::int32_t kWidth = 320;
    constexpr std::int32_t kHeight = 200;
    constexpr std::int32_t kHorizon = 120;
    std::string bytes;
    ToolsCommon::appendDdsA8R8G8B8Header(bytes, kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint32_t colour = 0;
            if (y < kHorizon) {
                // Red and green rise towards the horizon, blue stays.
                const auto r = static_cast<std::uint32_t>(60 + y * 150 / kHorizon);
                const auto g = static_cast<std::uint32_t>(70 + y * 90 / kHorizon);
                colour = 0xFF000000u | (r << 16) | (g << 8) | 0x90u;
                // The coast: a low ridge left of the middle.
                const std::int32_t ridge = kHorizon - 8 + ((x * 7) % 23) / 4 - (x < 140 ? (140 - x) / 10 : 0);
                if (x < 180 && y >= ridge) {
                    colour = 0xFF2A2A24u;
                }
            } else {
                const auto depth = static_cast<std::uint32_t>(y - kHorizon);
                colour = 0xFF102840u + (depth << 8) / 4;
                if (((x / 3 + y * 5) % 37) == 0) {
                    colour = 0xFFC8B078u;
                }
            }
            ToolsCommon::appendLittle32(bytes, colour);
        }
    }
    return bytes;
}

std::vector<std::pair<std::string, std::string>> renderTargetSources()
{
    struct Set {
        std::uint32_t mirror;
        std::uint32_t shadow;
    };
    // The reflection and refraction targets and the shadow map grow with the detail level.
    constexpr std::array<Set, 5> kSets = {{{256, 512}, {512, 1024}, {512, 2048}, {1024, 2048}, {1024, 4096}}};
    // The town minimap's two layers, as large as the minimap's shaders take them at every level.
    constexpr std::uint32_t kMinimapSize = 512;
    // The town view's picture before its post effect: it shares the back buffer's depth, so it
    // is no larger than the smallest display mode the game opens.
    constexpr std::uint32_t kPostEffectWidth = 640;
    constexpr std::uint32_t kPostEffectHeight = 480;
    // The object previews of the GUI screens, as wide as the screen's camera's shape (1.83).
    constexpr std::uint32_t kPreviewWidth = 512;
    constexpr std::uint32_t kPreviewHeight = 280;
    // The expedition map's picture.
    constexpr std::uint32_t kExpeditionMapWidth = 537;
    constexpr std::uint32_t kExpeditionMapHeight = 251;
    // Built by appending: the optimising compiler warns falsely about concatenations here.
    const auto source = [](const char* comment, const char* format, const char* usage, std::uint32_t width,
                           std::uint32_t height) {
        std::string text("# ");
        text.append(comment).append("\nformat = ").append(format).append("\nusage = ").append(usage);
        text.append("\nwidth = ").append(std::to_string(width)).append("\nheight = ").append(std::to_string(height));
        text.append("\n");
        return text;
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < kSets.size(); ++i) {
        std::string folder(i < 10 ? "0" : "");
        folder.append(std::to_string(i)).append("/");
        const std::uint32_t mirror = kSets[i].mirror;
        const std::uint32_t shadow = kSets[i].shadow;
        files.emplace_back(folder + "mirror.rtsource",
                           source("The water's reflection", "tf_a8r8g8b8", "rendertarget", mirror, mirror));
        files.emplace_back(folder + "shadowds.rtsource",
                           source("The shadow map's depth", "tf_d24s8", "depthstencil", shadow, shadow));
        files.emplace_back(folder + "refraction.rtsource",
                           source("What lies under the town's water", "tf_a8r8g8b8", "rendertarget", mirror, mirror));
        files.emplace_back(folder + "refractionds.rtsource",
                           source("The depth of the refraction pass", "tf_d24s8", "depthstencil", mirror, mirror));
        files.emplace_back(folder + "minimap0.rtsource", source("The town minimap's ground and lines", "tf_a8r8g8b8",
                                                                "rendertarget", kMinimapSize, kMinimapSize));
        files.emplace_back(folder + "minimap1.rtsource", source("The town minimap with its buildings", "tf_a8r8g8b8",
                                                                "rendertarget", kMinimapSize, kMinimapSize));
        // The shipyard's and the cart depot's previews, each with a depth of its own.
        for (const char* preview : {"objects_shipyard", "objects_cartdepot"}) {
            const std::string name(preview);
            files.emplace_back(folder + name + ".rtsource", source("A screen's object preview", "tf_a8r8g8b8",
                                                                   "rendertarget", kPreviewWidth, kPreviewHeight));
            files.emplace_back(folder + name + "ds.rtsource", source("The depth of a screen's object preview",
                                                                     "tf_d24s8", "depthstencil", kPreviewWidth,
                                                                     kPreviewHeight));
        }
        files.emplace_back(folder + "posteffect.rtsource",
                           source("The town view's picture before its post effect", "tf_a8r8g8b8", "rendertarget",
                                  kPostEffectWidth, kPostEffectHeight));
        files.emplace_back(folder + "mediterranean.rtsource",
                           source("The expedition map, as large as the screens show it", "tf_a8r8g8b8",
                                  "rendertarget", kExpeditionMapWidth, kExpeditionMapHeight));
    }
    return files;
}

} // namespace Worldgen
