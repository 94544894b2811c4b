#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/GenericResource.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Render {

class Device;
class StateSet;

// A texture-shader file (".ts") made from its XML source ("TextureShader" of "Passes" of
// "Pass" elements): per pass its render targets, its material and its own state set, made
// through the device. Converts once: afterwards it holds neither device nor source.
// Generated on the worker thread.
class TextureShaderHandle : public Core::FsGeneratedHandleAsync {
public:
    static constexpr std::uint32_t kMaxTargets = 4;

    // One pass as the file stores it.
    struct Pass {
        std::uint32_t targetCount = 0;
        std::array<std::uint32_t, kMaxTargets> targets{}; // path hashes of ".rt" files, 0 unused
        std::uint32_t material = 0;                        // path hash of the ".mat" file
        Core::RefPtr<StateSet> set; // never null in a read pass
    };

    // Holds the device and the source of the path hash (none when the tree has no such file)
    // and asks for the source's load.
    TextureShaderHandle(Device* device, std::uint32_t sourcePathHash);
    ~TextureShaderHandle() override;

    bool isUsable() const { return m_device && m_source; }

    // An empty buffer without a source; none while the source is not loaded (or once the
    // handle has converted); else the converted file, or none when the source is no texture
    // shader.
    Core::RefPtr<Core::Buffer> generate() override;

    // The passes of the source text in document order; none when the text is not XML or its
    // root is no "TextureShader".
    static std::optional<std::vector<Pass>> readPasses(Device& device, std::string_view text);
    // The file's bytes: the pass count, then each pass; the device registered as import 1.
    static std::vector<std::uint8_t> save(Device& device, const std::vector<Pass>& passes);

private:
    Core::RefPtr<Device> m_device;
    Core::RefPtr<Core::GenericResource> m_source;
    bool m_hadSource;
};

} // namespace Render
