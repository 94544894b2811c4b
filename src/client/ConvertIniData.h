#pragma once
#include "core/Vfs/FsConverter.h"

namespace Client {

// Compiles the client configuration "contextparameter.ini" (with the INI files it names) into
// the binary "clientdata.dat".
class ConvertIniData : public Core::FsConverter {
public:
    static constexpr const char* kSourceSuffix = "contextparameter.ini";
    static constexpr const char* kTargetName = "clientdata.dat";

    // Registers the stored types of the configuration, which the compiled file holds.
    ConvertIniData();

    const char* sourceSuffix() const override { return kSourceSuffix; }
    Core::RefPtr<Core::FsHandle> convert(const Core::FsNode& derived, Core::FsConversionRecord& record) override;
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override;
};

} // namespace Client
