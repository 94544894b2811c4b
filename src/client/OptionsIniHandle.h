#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Core {
class Buffer;
class GenericResource;
} // namespace Core

namespace Client {

// The content of "options.dat": the option defaults of the "options.ini" beside it in the
// binary form of OptionValues.
class OptionsIniHandle : public Core::FsGeneratedHandleAsync {
public:
    explicit OptionsIniHandle(std::uint32_t sourcePathHash);
    ~OptionsIniHandle() override;

    // The binary defaults; none while the source is still loading. A source that cannot be
    // read gives the defaults of an empty block.
    Core::RefPtr<Core::Buffer> convert();
    Core::RefPtr<Core::Buffer> generate() override { return convert(); }

    // The binary form of the defaults the INI text gives an empty block.
    static std::vector<std::uint8_t> compile(std::string_view text);

private:
    std::uint32_t m_sourcePathHash;
    Core::RefPtr<Core::GenericResource> m_source;
    bool m_requested = false;
};

} // namespace Client
