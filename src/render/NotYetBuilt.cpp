// Interim bodies of renderer calls whose own code is not built yet. Each does no work and
// says which behaviour it stands for; the code that builds the behaviour replaces its entry.
#include "render/Device.h"
#include "render/Device_Dx9.h"
#include "render/FrameBuilder_Dx9.h"
#include "render/IndexBuffer_Dx9.h"
#include "render/Resources/ShaderNodes/ShaderHandle.h"
#include "render/Resources/TextureManager_Dx9.h"
#include "render/Unit_Dx9.h"
#include "render/VertexBuffer_Dx9.h"

#include <new>

namespace Render {

// Stands for registering the material, state-block, render-target and texture-shader
// converters with the file tree's conversion provider and its rescan.
void Device::registerConverters() {}

// Stands for registering Render::Mesh_Dx9 with the type library.
void Device_Dx9::registerMeshType() {}

// Stands for the generated "rect.vbuf" and "rect.ibuf" files in the folders "vertexbuffers"
// and "indexbuffers".
void Device::registerGeneratedMeshFiles() {}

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

// Stands for storing the mip skip and applying it to the loaded managed textures.
void TextureManager_Dx9::setDetail(std::uint32_t) {}

// Stands for releasing the fallback and streaming textures.
void TextureManager_Dx9::releaseDefaults() {}

// Stands for the ".vbuf" archive form: nothing is written yet.
std::vector<char> VertexBuffer_Dx9::archiveForm(const D3DVERTEXBUFFER_DESC&, const std::array<float, 8>&,
                                                const std::vector<std::uint16_t>&, std::uint32_t)
{
    return {};
}

// Stands for the ".ibuf" archive form: nothing is written yet.
std::vector<char> IndexBuffer_Dx9::archiveForm(const D3DINDEXBUFFER_DESC&) { return {}; }

// Stand for saving a loaded buffer's archive form with its contents: nothing is written yet.
void VertexBuffer_Dx9::saveToBuffer(std::vector<char>&) {}
void IndexBuffer_Dx9::saveToBuffer(std::vector<char>&) {}

// Stands for creating the shader nodes beside the ".fx" sources below the directory, with the
// entry points "std_VS" and "std_PS" and the profiles "vs_2_0" and "ps_2_0".
bool Device_Dx9::registerShaderHandles(Core::FsNode*) { return true; }

// Stands for the table of defines every shader compiles with.
void ShaderHandle::setGlobalDefine(const char*, const char*) {}

} // namespace Render
