// Interim bodies of renderer calls whose own code is not built yet. Each does no work and
// says which behaviour it stands for; the code that builds the behaviour replaces its entry.
#include "core/Vfs/Buffer.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/Device_Dx9.h"
#include "render/FrameBuilder_Dx9.h"
#include "render/Mesh_Dx9.h"
#include "render/Helpers/BackdropPass.h"
#include "render/MirrorCamera.h"
#include "render/Unit_Dx9.h"

#include <new>
#include <set>
#include <vector>

namespace Render {


// Stand for the frame builder's mesh records, unit pool, batch records and patch manager.
FrameBuilder_Dx9::FrameBuilder_Dx9() = default;
FrameBuilder_Dx9::~FrameBuilder_Dx9() = default;

// Stands for refreshing the mesh records and compiling the units' states of the frame.
void FrameBuilder_Dx9::prepare(const std::vector<Core::RefPtr<Context>>&, Device_Dx9*) {}

// Stands for building the pass's command buffer and its batches' cached buffers and
// appending them to the device.
void FrameBuilder_Dx9::compilePass(Context*) {}

// Stands for the counters the builder keeps: none is counted yet.
const std::array<std::uint32_t, 23>& FrameBuilder_Dx9::counters() const
{
    static const std::array<std::uint32_t, 23> none{};
    return none;
}

// Stands for a slot of the unit pool with its unit record: plain storage of a unit's size.
void* FrameBuilder_Dx9::allocUnit() { return ::operator new(sizeof(Unit_Dx9)); }

// Stands for giving the slot back to the pool and clearing its unit record.
void FrameBuilder_Dx9::freeUnit(void* unit) { ::operator delete(unit); }

namespace {
// The mesh records handed out so far and those given back, and the meshes waiting for a refresh.
std::int32_t g_meshRecords = 0;
std::vector<std::int32_t> g_freedMeshRecords;
std::set<const Mesh_Dx9*> g_refreshSet;
} // namespace

// Stands for the mesh records: only their numbers are handed out, the most recently freed first.
std::int32_t FrameBuilder_Dx9::allocMeshRecord()
{
    if (!g_freedMeshRecords.empty()) {
        const std::int32_t record = g_freedMeshRecords.back();
        g_freedMeshRecords.pop_back();
        return record;
    }
    return g_meshRecords++;
}
void FrameBuilder_Dx9::freeMeshRecord(std::int32_t record) { g_freedMeshRecords.push_back(record); }

// Stand for the refresh set of the mesh records: only the membership is kept, and nothing
// refreshes.
void FrameBuilder_Dx9::addToRefreshSet(Mesh_Dx9* mesh) { g_refreshSet.insert(mesh); }
void FrameBuilder_Dx9::removeFromRefreshSet(Mesh_Dx9* mesh) { g_refreshSet.erase(mesh); }
bool FrameBuilder_Dx9::isInRefreshSet(const Mesh_Dx9* mesh) const { return g_refreshSet.count(mesh) != 0; }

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

// Stands for the pass that draws the boot image on the backdrop quad with the backdrop
// material: an empty pass that draws nothing.
Core::RefPtr<Context> createBackdropPass(Device&) { return Core::makeRef<Context>(); }

} // namespace Render
