/*
 * Allocates the Direct3D 9 pass, ignoring both arguments; `init` supplies the device.
 */
#include "render/Context_Dx9.h"

namespace Render {

Core::ReferencedObject* Context_Dx9::create(Device*, std::uint32_t) { return new Context_Dx9(); }

} // namespace Render
