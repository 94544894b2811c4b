#pragma once
#include "core/Vfs/FsConverter.h"

namespace Client {

// Compiles the option defaults "options.ini" into the binary "options.dat".
class ConvertOptionsIniData : public Core::FsConverter {
public:
    static constexpr const char* kSourceSuffix = "options.ini";

    const char* sourceSuffix() const override { return kSourceSuffix; }
    Core::RefPtr<Core::FsHandle> convert(const Core::FsNode& derived, Core::FsConversionRecord& record) override;
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override;
};

} // namespace Client
