#pragma once
#include "render/PipelineState.h"

namespace Render {

// The Direct3D 9 state managers' resource of one binary state-block file; its loaded data is
// the record kind's device record.
template <class Data>
class PipelineState_Dx9 : public PipelineState<Data> {
public:
    using PipelineState<Data>::PipelineState;
};

} // namespace Render
