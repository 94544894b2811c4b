#pragma once
#include "core/RefPtr.h"

namespace Render {

class Context;
class Device;

// A render pass that draws the file "/vl_logo.dds" on a quad ("BackdropQuad", six indices) with
// the backdrop material, scaled to keep the image's aspect ratio on the device's current mode.
Core::RefPtr<Context> createBackdropPass(Device& device);

} // namespace Render
