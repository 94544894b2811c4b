#pragma once
#include "core/Vfs/FsConverter.h"

#include <string_view>

namespace Render {

// Offers beside every render-target text "<name>.rtsource" its surface description "<name>.rt".
class ConvertRenderTarget : public Core::FsConverter {
public:
    static constexpr const char* kSourceSuffix = ".rtsource";

    const char* sourceSuffix() const override { return kSourceSuffix; }
    // A new handle that parses the source again.
    Core::RefPtr<Core::FsHandle> convert(const Core::FsNode& derived, Core::FsConversionRecord& record) override;
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override;
};

} // namespace Render
