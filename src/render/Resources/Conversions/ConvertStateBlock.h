#pragma once
#include "core/Vfs/FsConverter.h"

#include <cstdint>
#include <string_view>

namespace Render {

// Offers beside every state-block text "<name>state.fxh" its binary block "<name>state",
// whose kind follows from its ending (".blendstate", ".depthstencilstate", ".rasterstate",
// ".samplerstate").
class ConvertStateBlock : public Core::FsConverter {
public:
    static constexpr const char* kSourceSuffix = "state.fxh";

    // The kind of a derived file's name; an unknown ending counts as a blend block.
    static std::uint32_t kindOf(std::string_view derivedName);

    const char* sourceSuffix() const override { return kSourceSuffix; }
    // A new handle that parses the source again.
    Core::RefPtr<Core::FsHandle> convert(const Core::FsNode& derived, Core::FsConversionRecord& record) override;
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override;
};

} // namespace Render
