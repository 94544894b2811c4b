// Interim bodies of renderer calls whose own code is not built yet. Each does no work and
// says which behaviour it stands for; the code that builds the behaviour replaces its entry.
#include "core/Vfs/Buffer.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/Helpers/BackdropPass.h"

namespace Render {

// Stands for the pass that draws the boot image on the backdrop quad with the backdrop
// material: an empty pass that draws nothing.
Core::RefPtr<Context> createBackdropPass(Device&) { return Core::makeRef<Context>(); }

} // namespace Render
