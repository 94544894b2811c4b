#pragma once
#include "core/Vfs/FsConverter.h"

namespace Components {

// Offers beside every particle-effect source "<name>.effect.xml" its binary file "<name>.effect",
// made by an effect handle when it is opened.
class ConvertEffect : public Core::FsConverter {
public:
    static constexpr const char* kSourceSuffix = ".effect.xml";
    static constexpr const char* kTargetSuffix = ".effect";

    const char* sourceSuffix() const override { return kSourceSuffix; }
    Core::RefPtr<Core::FsHandle> convert(const Core::FsNode& derived, Core::FsConversionRecord& record) override;
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override;
};

} // namespace Components
