#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/GenericResource.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Components {

// The binary ".effect" file of one particle-effect source, converted on the worker thread once
// the source has loaded.
class EffectHandle : public Core::FsGeneratedHandleAsync {
public:
    // Report channel of the effect files and the effect data.
    static constexpr std::uint32_t kReportChannel = 206962;

    // Holds the source of the path hash and asks for its load.
    explicit EffectHandle(std::uint32_t sourcePathHash);
    ~EffectHandle() override;

    // The converted file once the source is loaded, nothing while it loads; afterwards (and
    // without a source) an empty buffer.
    Core::RefPtr<Core::Buffer> generate() override;

    // The file's bytes converted from the source text; empty when the text is not XML, or
    // (with a report) when it has no "ParticleSystem" or no "Data".
    static std::vector<char> parse(std::string_view text);

private:
    Core::RefPtr<Core::GenericResource> m_source;
    bool m_due = true;
};

} // namespace Components
