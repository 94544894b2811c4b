#pragma once
#include "core/ReferencedObject.h"

namespace Render {

// A render pass: what a view submits to the device each frame. Its targets, clear values,
// state set and batches come with the passes themselves; the device only holds and hands on
// the passes submitted in a frame.
class Context : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Context";
};

} // namespace Render
