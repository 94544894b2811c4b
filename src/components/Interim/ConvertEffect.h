#pragma once
// Stand-in for the effect converter until the scene components exist: it takes the effect
// sources (".effect.xml") but derives no files from them, and logs each source offered.

#include "core/Vfs/FsConverter.h"

namespace Components {

class ConvertEffect : public Core::FsConverter {
public:
    static constexpr const char* kSourceSuffix = ".effect.xml";

    const char* sourceSuffix() const override { return kSourceSuffix; }
    Core::RefPtr<Core::FsHandle> convert(const Core::FsNode& derived, Core::FsConversionRecord& record) override;
    // Logs "ConvertEffect::targetNames(<source>)".
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override;
};

} // namespace Components
