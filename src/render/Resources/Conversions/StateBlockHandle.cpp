/*
 * Requests the source on construction and later sends its text to the one parser that the handle's
 * kind selects. The bytes stay held through the parse because the text only views them.
 */
#include "render/Resources/Conversions/StateBlockHandle.h"

#include "core/Vfs/Buffer.h"
#include "render/Resources/Conversions/SourceFile.h"

namespace Render {

StateBlockHandle::StateBlockHandle(std::uint32_t sourcePathHash, std::uint32_t kind)
    : m_source(requestSourceFile(sourcePathHash))
    , m_kind(kind)
{
}

StateBlockHandle::~StateBlockHandle() = default;

Core::RefPtr<Core::Buffer> StateBlockHandle::generate()
{
    const Core::RefPtr<Core::Buffer> bytes = loadedSourceBytes(m_source.get());
    if (!bytes) {
        return {};
    }
    const std::string_view text = textOf(*bytes);
    Core::RefPtr<Core::Buffer> record;
    switch (m_kind) {
    case Blend: record = loadBlendData(text); break;
    case DepthStencil: record = loadDepthStencilData(text); break;
    case Sampler: record = loadSamplerData(text); break;
    case Raster: record = loadRasterData(text); break;
    default: break;
    }
    // A null result is kept for a source not loaded yet, so a parser that makes nothing, or an
    // unknown kind, gives an empty buffer instead.
    return record ? record : Core::makeRef<Core::Buffer>();
}

} // namespace Render
