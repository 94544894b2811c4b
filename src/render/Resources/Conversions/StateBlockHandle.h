#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/GenericResource.h"

#include <cstdint>
#include <string_view>

namespace Render {

// A binary state-block file made from its text source: the record of one kind of pipeline
// state, parsed anew by every handle. Generated on the worker thread.
class StateBlockHandle : public Core::FsGeneratedHandleAsync {
public:
    enum Kind : std::uint32_t { Blend = 0, DepthStencil = 1, Sampler = 2, Raster = 3 };

    // Holds the source of the path hash (none when the tree has no such file) and asks for its
    // load. A kind above 3 makes an empty file.
    StateBlockHandle(std::uint32_t sourcePathHash, std::uint32_t kind);
    ~StateBlockHandle() override;

    // None until the source is loaded; then the record of the handle's kind, or an empty buffer
    // when there is none.
    Core::RefPtr<Core::Buffer> generate() override;

    // Each parses the source text into its record; none when it makes nothing.
    virtual Core::RefPtr<Core::Buffer> loadBlendData(std::string_view text) = 0;
    virtual Core::RefPtr<Core::Buffer> loadDepthStencilData(std::string_view text) = 0;
    virtual Core::RefPtr<Core::Buffer> loadSamplerData(std::string_view text) = 0;
    virtual Core::RefPtr<Core::Buffer> loadRasterData(std::string_view text) = 0;

    std::uint32_t kind() const { return m_kind; }
    Core::GenericResource* source() const { return m_source.get(); }

private:
    Core::RefPtr<Core::GenericResource> m_source;
    std::uint32_t m_kind;
};

} // namespace Render
