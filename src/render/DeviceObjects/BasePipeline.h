#pragma once
#include "core/ReferencedObject.h"

namespace Render {

// The counted base of the pipeline-state records (blend, depth-stencil, raster, sampler) as the
// device keeps them.
class BasePipeline : public Core::ReferencedObject {
public:
    ~BasePipeline() override = default;
};

} // namespace Render
