#pragma once
#include "core/Vfs/ResourceBase.h"

namespace Render {

struct BlendData;
struct DepthStencilData;
struct RasterData;
struct SamplerData;

// The factory's type name of the pipeline-state resource of each record kind.
template <class Data>
struct PipelineStateTypeName;
template <>
struct PipelineStateTypeName<BlendData> {
    static constexpr const char* value = "Render::PipelineState<Render::BlendData>";
};
template <>
struct PipelineStateTypeName<DepthStencilData> {
    static constexpr const char* value = "Render::PipelineState<Render::DepthStencilData>";
};
template <>
struct PipelineStateTypeName<RasterData> {
    static constexpr const char* value = "Render::PipelineState<Render::RasterData>";
};
template <>
struct PipelineStateTypeName<SamplerData> {
    static constexpr const char* value = "Render::PipelineState<Render::SamplerData>";
};

// A state manager's resource of one binary state-block file of the record kind.
template <class Data>
class PipelineState : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = PipelineStateTypeName<Data>::value;
    using ResourceBase::ResourceBase;
};

} // namespace Render
