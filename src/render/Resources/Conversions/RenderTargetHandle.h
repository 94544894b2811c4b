#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/GenericResource.h"

#include <cstdint>
#include <string_view>

namespace Render {

// A render-target file (".rt") made from its text source: the surface description of an
// off-screen target, parsed anew by every handle. Generated on the worker thread.
class RenderTargetHandle : public Core::FsGeneratedHandleAsync {
public:
    // Holds the source of the path hash (none when the tree has no such file) and asks for its
    // load.
    explicit RenderTargetHandle(std::uint32_t sourcePathHash);
    ~RenderTargetHandle() override;

    // An empty buffer without a source, none while the source is not loaded, else the parsed
    // description.
    Core::RefPtr<Core::Buffer> generate() override;

    virtual Core::RefPtr<Core::Buffer> loadRenderTargetData(std::string_view text) = 0;

    Core::GenericResource* source() const { return m_source.get(); }

private:
    Core::RefPtr<Core::GenericResource> m_source;
};

} // namespace Render
