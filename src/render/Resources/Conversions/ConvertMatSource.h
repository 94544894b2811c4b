#pragma once
#include "render/Resources/Conversions/DeviceConverter.h"

#include <string_view>

namespace Render {

// Offers beside every material source "<name>.matsource" its material file "<name>.mat".
class ConvertMatSource : public DeviceConverter {
public:
    static constexpr const char* kSourceSuffix = ".matsource";

    using DeviceConverter::DeviceConverter;

    const char* sourceSuffix() const override { return kSourceSuffix; }
    // A new handle for the device and the source; none once the device is gone.
    Core::RefPtr<Core::FsHandle> convert(const Core::FsNode& derived, Core::FsConversionRecord& record) override;
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override;
};

} // namespace Render
