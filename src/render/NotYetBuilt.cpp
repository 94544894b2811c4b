// Interim bodies of renderer calls whose own code is not built yet. Each does no work and
// says which behaviour it stands for; the code that builds the behaviour replaces its entry.
#include "core/Vfs/Buffer.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/MirrorCamera.h"

namespace Render {

namespace {
// The size of the shared depth-stencil target of the reflection passes as last announced.
std::uint32_t g_backBufferWidth = 0;
std::uint32_t g_backBufferHeight = 0;
} // namespace

// Stands for keeping the announced size and making the shared depth-stencil target
// "!UserRTDepthStencil" again at that size when it exists: only the size is kept.
void MirrorCamera::setBackBufferSize(std::uint32_t width, std::uint32_t height)
{
    g_backBufferWidth = width;
    g_backBufferHeight = height;
}
std::uint32_t MirrorCamera::backBufferWidth() { return g_backBufferWidth; }
std::uint32_t MirrorCamera::backBufferHeight() { return g_backBufferHeight; }

} // namespace Render
