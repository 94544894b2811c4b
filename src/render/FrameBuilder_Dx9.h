#pragma once
#include "core/RefPtr.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Render {

class Context;
class Device_Dx9;
class Mesh_Dx9;

// Turns the passes submitted in a frame into command buffers that it appends to the device;
// keeps the pool every Direct3D 9 unit lives in. One per process, made by the first device.
class FrameBuilder_Dx9 {
public:
    FrameBuilder_Dx9();
    ~FrameBuilder_Dx9();
    FrameBuilder_Dx9(const FrameBuilder_Dx9&) = delete;
    FrameBuilder_Dx9& operator=(const FrameBuilder_Dx9&) = delete;

    // Before any pass of the frame is compiled.
    void prepare(const std::vector<Core::RefPtr<Context>>& passes, Device_Dx9* device);
    // Appends the pass's command buffers to the device.
    void compilePass(Context* pass);
    // The frame's statistic counters that the builder counts.
    const std::array<std::uint32_t, 23>& counters() const;

    // Storage for one unit, or null when the pool is exhausted.
    void* allocUnit();
    void freeUnit(void* unit);

    // The number of a new mesh record, or -1 when none is left.
    std::int32_t allocMeshRecord();
    void freeMeshRecord(std::int32_t record);
    // The meshes whose records are refreshed at the next frame; a mesh is there at most once.
    void addToRefreshSet(Mesh_Dx9* mesh);
    void removeFromRefreshSet(Mesh_Dx9* mesh);
    bool isInRefreshSet(const Mesh_Dx9* mesh) const;
};

} // namespace Render
