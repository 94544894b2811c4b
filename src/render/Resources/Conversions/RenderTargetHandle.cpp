/*
 * Asks for the source's load on construction and, once the bytes are there, passes their text to
 * the subclass's parser, which makes the description.
 */
#include "render/Resources/Conversions/RenderTargetHandle.h"

#include "core/Vfs/Buffer.h"
#include "render/Resources/Conversions/SourceFile.h"

namespace Render {

RenderTargetHandle::RenderTargetHandle(std::uint32_t sourcePathHash) : m_source(requestSourceFile(sourcePathHash)) {}

RenderTargetHandle::~RenderTargetHandle() = default;

Core::RefPtr<Core::Buffer> RenderTargetHandle::generate()
{
    if (!m_source) {
        return Core::makeRef<Core::Buffer>();
    }
    // Held until the parser returns, because the text is only a view into these bytes.
    const Core::RefPtr<Core::Buffer> bytes = loadedSourceBytes(m_source.get());
    if (!bytes) {
        return {};
    }
    return loadRenderTargetData(textOf(*bytes));
}

} // namespace Render
