/*
 * Records Direct3D 9 state changes, clears and draws as a stream of 32-bit words and plays them
 * back on a device later. A state setter drops a value its cache already holds; otherwise it
 * appends a header word and payload, takes a reference on a stored device object and, for
 * patchable kinds, notes the word under a path hash so that rebinding can swap it in place.
 * Replaying, releasing, saving and load checking all step from header to header, so one wrong size
 * byte would misalign them all. Saving leaves out object handles: loading recreates the
 * declarations, while other objects stay empty until rebound.
 */
#include "render/CommandBuffer_Dx9.h"

#include "core/Report.h"
#include "render/BlendData_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/Direct3DDeviceImport.h"
#include "render/RasterData_Dx9.h"
#include "render/SamplerData_Dx9.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/TypeInfo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <typeinfo>

namespace Render {

namespace {

// Indexed by counter number, so the order here has to follow the counter enumeration; an entry out
// of place would report one count under another's name.
constexpr const char* kCounterNames[CommandBuffer_Dx9::kCounterCount] = {
    "objects",
    "dips",
    "triangles",
    "switch_indices",
    "switch_vertex_stream",
    "switch_vertex_stream_freq",
    "switch_declaration",
    "switch_vs",
    "switch_ps",
    "switch_texture",
    "switch_state_sampler",
    "switch_state_blend",
    "switch_state_depth",
    "switch_state_raster",
    "switch_render_target",
    "switch_depth_target",
    "cache_unit_updated",
    "cache_batch_updated",
    "cache_mesh_updated",
    "unit_not_ready",
    "cb_rendered",
    "cb_patched",
    "cb_build",
};

// Indexed by patch kind. The null entry holds the place of the kind that has no type, which keeps
// the later names at their own numbers.
constexpr const char* kPatchKindTypeNames[CommandBuffer_Dx9::kPatchKindCount] = {
    "Render::RenderTarget",
    "Render::IndexBuffer",
    "Render::VertexBuffer",
    nullptr,
    "Render::VertexShader",
    "Render::PixelShader",
    "Render::PipelineState<Render::BlendData>",
    "Render::PipelineState<Render::DepthStencilData>",
    "Render::PipelineState<Render::RasterData>",
    "Render::Texture",
    "Render::PipelineState<Render::SamplerData>",
};

// Payload words of each opcode; 0 for the two constant commands, whose length varies.
constexpr std::uint32_t kPayloadWords[CommandBuffer_Dx9::kOpcodeCount] = {
    1, 1, 6, 1, 2, 1, 1, 1, 1, 0, 0, BlendData::kWordCount, DepthStencilData::kWordCount, RasterData::kWordCount,
    1, SamplerData::kWordCount, 3, 3};

// State classes of header byte 2.
constexpr std::uint32_t kClassStream = 1;        // 1..4: vertex streams 0..3
// Classes for indexed state are a base plus the index: stream 2 is class 3, the frequency of
// stream 2 is class 7, and texture stage 7 is class 22. The highest class is 30, so each one has
// its own bit in the 32-bit touched mask, and bit 0 is left for commands without a class.
constexpr std::uint32_t kClassFrequency = 5;     // 5..8: stream frequencies 0..3
constexpr std::uint32_t kClassDeclaration = 9;
constexpr std::uint32_t kClassVertexShader = 10;
constexpr std::uint32_t kClassPixelShader = 11;
constexpr std::uint32_t kClassBlend = 12;
constexpr std::uint32_t kClassDepthStencil = 13;
constexpr std::uint32_t kClassRaster = 14;
constexpr std::uint32_t kClassTexture = 15;      // 15..22: texture stages 0..7
constexpr std::uint32_t kClassSampler = 23;      // 23..30: sampler stages 0..7

// Lies outside the range of patch kinds, so it can't be mistaken for an index into the patch
// lists.
constexpr std::uint32_t kNoPatch = 0xFFFFFFFFu;

// Packs a command's first word: opcode in the lowest byte, then size byte, state class and
// argument. Setting stream 2, with opcode 4, two payload words and class 3, gives 0x02030204.
// Anything above eight bits in a part is cut off.
constexpr std::uint32_t header(std::uint32_t opcode, std::uint32_t sizeByte, std::uint32_t stateClass,
                               std::uint32_t argument)
{
    return (opcode & 0xFFu) | ((sizeByte & 0xFFu) << 8) | ((stateClass & 0xFFu) << 16) | ((argument & 0xFFu) << 24);
}

// The state class a writer gives a command.
std::uint32_t stateClassOf(std::uint32_t opcode, std::uint32_t argument)
{
    // Only the load check calls this; the setters pass their class to append directly. A class
    // changed in one place must be changed in the other, or loading will refuse streams that the
    // setters wrote.
    switch (opcode) {
    case CommandBuffer_Dx9::OpSetStreamSource:
        return kClassStream + argument;
    case CommandBuffer_Dx9::OpSetStreamSourceFreq:
        return kClassFrequency + argument;
    case CommandBuffer_Dx9::OpSetVertexDeclaration:
        return kClassDeclaration;
    case CommandBuffer_Dx9::OpSetVertexShader:
        return kClassVertexShader;
    case CommandBuffer_Dx9::OpSetPixelShader:
        return kClassPixelShader;
    case CommandBuffer_Dx9::OpSetBlendState:
        return kClassBlend;
    case CommandBuffer_Dx9::OpSetDepthStencilState:
        return kClassDepthStencil;
    case CommandBuffer_Dx9::OpSetRasterState:
        return kClassRaster;
    case CommandBuffer_Dx9::OpSetTexture:
        return kClassTexture + argument;
    case CommandBuffer_Dx9::OpSetSamplerState:
        return kClassSampler + argument;
    default:
        return 0;
    }
}

// The patch kind of a command's first payload word (a device object, or the first word of a
// record); kNoPatch for commands that hold neither.
std::uint32_t patchKindOf(std::uint32_t opcode)
{
    // Render targets and the depth stencil share one kind, so a single path hash can reach both
    // sorts of command. Declarations have no kind, because they are stored by content and
    // recreated on load rather than rebound by name.
    switch (opcode) {
    case CommandBuffer_Dx9::OpSetRenderTarget:
    case CommandBuffer_Dx9::OpSetDepthStencil:
        return CommandBuffer_Dx9::PatchRenderTarget;
    case CommandBuffer_Dx9::OpSetIndices:
        return CommandBuffer_Dx9::PatchIndexBuffer;
    case CommandBuffer_Dx9::OpSetStreamSource:
        return CommandBuffer_Dx9::PatchVertexBuffer;
    case CommandBuffer_Dx9::OpSetVertexShader:
        return CommandBuffer_Dx9::PatchVertexShader;
    case CommandBuffer_Dx9::OpSetPixelShader:
        return CommandBuffer_Dx9::PatchPixelShader;
    case CommandBuffer_Dx9::OpSetBlendState:
        return CommandBuffer_Dx9::PatchBlendState;
    case CommandBuffer_Dx9::OpSetDepthStencilState:
        return CommandBuffer_Dx9::PatchDepthStencilState;
    case CommandBuffer_Dx9::OpSetRasterState:
        return CommandBuffer_Dx9::PatchRasterState;
    case CommandBuffer_Dx9::OpSetTexture:
        return CommandBuffer_Dx9::PatchTexture;
    case CommandBuffer_Dx9::OpSetSamplerState:
        return CommandBuffer_Dx9::PatchSamplerState;
    default:
        return kNoPatch;
    }
}

// Commands whose first payload word holds a resource object (released by releaseResources and
// written as 0 in the stored form).
bool holdsResource(std::uint32_t opcode)
{
    // Shaders and declarations are left out because they belong to no memory pool and survive a
    // device reset, so releaseResources has no need to drop them.
    switch (opcode) {
    case CommandBuffer_Dx9::OpSetRenderTarget:
    case CommandBuffer_Dx9::OpSetDepthStencil:
    case CommandBuffer_Dx9::OpSetIndices:
    case CommandBuffer_Dx9::OpSetStreamSource:
    case CommandBuffer_Dx9::OpSetTexture:
        return true;
    default:
        return false;
    }
}

// Commands whose first payload word holds any device object.
bool holdsObject(std::uint32_t opcode)
{
    return holdsResource(opcode) || opcode == CommandBuffer_Dx9::OpSetVertexDeclaration ||
           opcode == CommandBuffer_Dx9::OpSetVertexShader || opcode == CommandBuffer_Dx9::OpSetPixelShader;
}

// Words of the record that a record patch kind copies; 0 for the other kinds.
std::size_t recordWordsOf(std::uint32_t kind)
{
    switch (kind) {
    case CommandBuffer_Dx9::PatchBlendState:
        return BlendData::kWordCount;
    case CommandBuffer_Dx9::PatchDepthStencilState:
        return DepthStencilData::kWordCount;
    case CommandBuffer_Dx9::PatchRasterState:
        return RasterData::kWordCount;
    case CommandBuffer_Dx9::PatchSamplerState:
        return SamplerData::kWordCount;
    default:
        return 0;
    }
}

// The object as the interface of the patch kind, or null.
IUnknown* asKindObject(std::uint32_t kind, IUnknown* object)
{
    // A null object, or one of another interface, comes out as null. Render targets and state
    // records also end in the default case; they have their own rebinding functions.
    switch (kind) {
    case CommandBuffer_Dx9::PatchIndexBuffer:
        return dynamic_cast<IDirect3DIndexBuffer9*>(object);
    case CommandBuffer_Dx9::PatchVertexBuffer:
        return dynamic_cast<IDirect3DVertexBuffer9*>(object);
    case CommandBuffer_Dx9::PatchVertexShader:
        return dynamic_cast<IDirect3DVertexShader9*>(object);
    case CommandBuffer_Dx9::PatchPixelShader:
        return dynamic_cast<IDirect3DPixelShader9*>(object);
    case CommandBuffer_Dx9::PatchTexture:
        return dynamic_cast<IDirect3DBaseTexture9*>(object);
    default:
        return nullptr;
    }
}

// The pool of the resource a resource command holds.
D3DPOOL poolOf(std::uint32_t opcode, IUnknown* object)
{
    // The opcode alone says which interface the word holds, so the static casts are right only
    // when opcode and object come from the same command.
    switch (opcode) {
    case CommandBuffer_Dx9::OpSetRenderTarget:
    case CommandBuffer_Dx9::OpSetDepthStencil: {
        D3DSURFACE_DESC desc;
        static_cast<IDirect3DSurface9*>(object)->GetDesc(&desc);
        return desc.Pool;
    }
    case CommandBuffer_Dx9::OpSetIndices: {
        D3DINDEXBUFFER_DESC desc;
        static_cast<IDirect3DIndexBuffer9*>(object)->GetDesc(&desc);
        return desc.Pool;
    }
    case CommandBuffer_Dx9::OpSetStreamSource: {
        D3DVERTEXBUFFER_DESC desc;
        static_cast<IDirect3DVertexBuffer9*>(object)->GetDesc(&desc);
        return desc.Pool;
    }
    default:
        break;
    }
    // A texture: the description of level 0 of a 2D, cube or volume texture.
    auto* texture = static_cast<IDirect3DBaseTexture9*>(object);
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc))) {
            return desc.Pool;
        }
        break;
    }
    case D3DRTYPE_CUBETEXTURE: {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc))) {
            return desc.Pool;
        }
        break;
    }
    case D3DRTYPE_VOLUMETEXTURE: {
        D3DVOLUME_DESC desc;
        if (SUCCEEDED(static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &desc))) {
            return desc.Pool;
        }
        break;
    }
    default:
        break;
    }
    // Also reached when a level description fails. Answering with the managed pool makes
    // releaseResources(true) keep the object, since that call drops only what is in the default
    // pool.
    return D3DPOOL_MANAGED; // other resource types stay
}

// ---------------------------------------------------------------------------------------------
// Replay: one handler per opcode.

struct ReplayTarget {
    // What the handlers need besides the payload. The two surfaces stand in where a command holds
    // no surface, and the scratch vector is shared by the constant handlers of one command buffer.
    IDirect3DDevice9* device;
    IDirect3DSurface9* backBuffer;
    IDirect3DSurface9* depthStencil;
    std::vector<float>* scratch;
};

using Handler = void (*)(const std::uint32_t* payload, std::uint32_t argument, const ReplayTarget& target);

template <class T>
T* object(std::uint32_t word)
{
    return d3dHandleObject<T>(word);
}

// Direct3D 9 doesn't accept a null surface for target 0, so the default back buffer takes its
// place there. For the higher targets null is passed on and switches that target off.
void replaySetRenderTarget(const std::uint32_t* p, std::uint32_t argument, const ReplayTarget& t)
{
    IDirect3DSurface9* surface = object<IDirect3DSurface9>(p[0]);
    if (surface == nullptr && argument == 0) {
        surface = t.backBuffer;
    }
    t.device->SetRenderTarget(argument, surface);
}

// An empty word means the default depth surface, not "no depth buffer": replay never passes null
// here unless the caller's default is itself null.
void replaySetDepthStencil(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    IDirect3DSurface9* surface = object<IDirect3DSurface9>(p[0]);
    t.device->SetDepthStencilSurface(surface != nullptr ? surface : t.depthStencil);
}

// The last two words are the bit patterns of the depth range floats. Direct3D 9 resets the
// viewport to the full surface when a render target is set, so this command has to come after the
// target change in the stream.
void replaySetViewport(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    const D3DVIEWPORT9 viewport{p[0], p[1], p[2], p[3], std::bit_cast<float>(p[4]), std::bit_cast<float>(p[5])};
    t.device->SetViewport(&viewport);
}

void replaySetIndices(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    t.device->SetIndices(object<IDirect3DIndexBuffer9>(p[0]));
}

// The byte offset into the buffer is fixed at 0; the second payload word is the stride, which
// rebinding may overwrite together with the buffer.
void replaySetStreamSource(const std::uint32_t* p, std::uint32_t argument, const ReplayTarget& t)
{
    t.device->SetStreamSource(argument, object<IDirect3DVertexBuffer9>(p[0]), 0, p[1]);
}

void replaySetStreamSourceFreq(const std::uint32_t* p, std::uint32_t argument, const ReplayTarget& t)
{
    t.device->SetStreamSourceFreq(argument, p[0]);
}

void replaySetVertexDeclaration(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    t.device->SetVertexDeclaration(object<IDirect3DVertexDeclaration9>(p[0]));
}

void replaySetVertexShader(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    t.device->SetVertexShader(object<IDirect3DVertexShader9>(p[0]));
}

void replaySetPixelShader(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    t.device->SetPixelShader(object<IDirect3DPixelShader9>(p[0]));
}

// The registers' floats, copied out of the words.
const float* constantValues(const std::uint32_t* p, std::uint32_t count, const ReplayTarget& t)
{
    // Four floats per register, read from the words after the one with register and count. The
    // scratch vector grows but doesn't shrink, so repeated replays stop allocating. The returned
    // pointer holds only until the next call, which is enough because the device copies constants
    // during the call.
    const std::size_t floats = std::size_t{count} * 4;
    if (t.scratch->size() < floats) {
        t.scratch->resize(floats);
    }
    std::memcpy(t.scratch->data(), p + 1, floats * sizeof(float));
    return t.scratch->data();
}

// The first payload word has the register count in its low half and the start register in its high
// half: 0x000A0004 sets four registers from register 10 on, using the 16 floats that follow.
void replaySetVertexConstants(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    const std::uint32_t count = p[0] & 0xFFFFu;
    t.device->SetVertexShaderConstantF(p[0] >> 16, constantValues(p, count, t), count);
}

void replaySetPixelConstants(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    const std::uint32_t count = p[0] & 0xFFFFu;
    t.device->SetPixelShaderConstantF(p[0] >> 16, constantValues(p, count, t), count);
}

void replaySetBlendState(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    BlendData_Dx9::setStates(t.device, p);
}

void replaySetDepthStencilState(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    DepthStencilData_Dx9::setStates(t.device, p);
}

void replaySetRasterState(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    RasterData_Dx9::setStates(t.device, p);
}

void replaySetTexture(const std::uint32_t* p, std::uint32_t argument, const ReplayTarget& t)
{
    t.device->SetTexture(argument, object<IDirect3DBaseTexture9>(p[0]));
}

void replaySetSamplerState(const std::uint32_t* p, std::uint32_t argument, const ReplayTarget& t)
{
    SamplerData_Dx9::setStates(t.device, argument, p);
}

// The clear flags travel in the header's argument byte, which leaves the three payload words for
// colour, depth bits and stencil. With no rectangles given, the clear covers the viewport.
void replayClear(const std::uint32_t* p, std::uint32_t argument, const ReplayTarget& t)
{
    t.device->Clear(0, nullptr, argument, p[0], std::bit_cast<float>(p[1]), p[2]);
}

// Unpacks the three words that draw() packed. The high half of the third word isn't used here.
void replayDraw(const std::uint32_t* p, std::uint32_t, const ReplayTarget& t)
{
    const std::uint32_t type = p[0] & 0xFFFFu;
    const std::uint32_t baseVertex = p[0] >> 16;
    const std::uint32_t vertexCountMinusOne = p[1] & 0xFFFFu;
    const std::uint32_t startIndex = p[1] >> 16;
    const std::uint32_t primitiveCount = p[2] & 0xFFFFu;
    // The reserved start index marks a draw without an index buffer. In that case the base vertex
    // serves as the start vertex and the vertex count isn't needed.
    if (startIndex == DrawRecord::kNoIndices) {
        t.device->DrawPrimitive(type, baseVertex, primitiveCount);
    } else {
        // The count is stored less one so that 16 bits can express 65536 vertices: a stored 65535
        // becomes 65536 again, as the sum is made in 32 bits.
        t.device->DrawIndexedPrimitive(type, static_cast<std::int32_t>(baseVertex), 0, vertexCountMinusOne + 1,
                                       startIndex, primitiveCount);
    }
}

// Indexed by opcode, so the order must match both the opcode enumeration and kPayloadWords. Replay
// calls through this table without a range check; a new opcode needs an entry in each place.
constexpr Handler kHandlers[CommandBuffer_Dx9::kOpcodeCount] = {
    replaySetRenderTarget,    replaySetDepthStencil,      replaySetViewport,     replaySetIndices,
    replaySetStreamSource,    replaySetStreamSourceFreq,  replaySetVertexDeclaration,
    replaySetVertexShader,    replaySetPixelShader,       replaySetVertexConstants,
    replaySetPixelConstants,  replaySetBlendState,        replaySetDepthStencilState,
    replaySetRasterState,     replaySetTexture,           replaySetSamplerState, replayClear,
    replayDraw,
};

// ---------------------------------------------------------------------------------------------
// The stored form's declaration blocks.

using DeclarationBlock = std::array<D3DVERTEXELEMENT9, CommandBuffer_Dx9::kDeclarationBlockBytes / 8>;

// Writes a block of fixed size whatever the declaration's length, so a reader can step over blocks
// without parsing them. Unused elements are zero, and a null or unreadable declaration gives an
// entirely zero block.
void writeDeclarationBlock(Serialization::BinaryOutArchive& out, IDirect3DVertexDeclaration9* declaration)
{
    DeclarationBlock block{};
    UINT count = 0;
    // The first call, with no array, only asks for the element count, which includes the end
    // element; the second fills the array. Elements beyond the block's size are left out.
    if (declaration != nullptr && SUCCEEDED(declaration->GetDeclaration(nullptr, &count)) && count > 0) {
        std::vector<D3DVERTEXELEMENT9> elements(count);
        if (SUCCEEDED(declaration->GetDeclaration(elements.data(), &count))) {
            std::copy_n(elements.begin(), std::min<std::size_t>(count, block.size()), block.begin());
        }
    }
    // Fields are written one at a time, two of 16 bits and four of 8, making 8 bytes per element.
    // readDeclarationBlock must take them in the same order and widths.
    for (const D3DVERTEXELEMENT9& element : block) {
        out.saveScalar(element.Stream);
        out.saveScalar(element.Offset);
        out.saveScalar(element.Type);
        out.saveScalar(element.Method);
        out.saveScalar(element.Usage);
        out.saveScalar(element.UsageIndex);
    }
}

DeclarationBlock readDeclarationBlock(Serialization::BinaryInArchive& in)
{
    DeclarationBlock block{};
    for (D3DVERTEXELEMENT9& element : block) {
        element.Stream = in.loadScalar<std::uint16_t>();
        element.Offset = in.loadScalar<std::uint16_t>();
        element.Type = in.loadScalar<std::uint8_t>();
        element.Method = in.loadScalar<std::uint8_t>();
        element.Usage = in.loadScalar<std::uint8_t>();
        element.UsageIndex = in.loadScalar<std::uint8_t>();
    }
    return block;
}

// CreateVertexDeclaration reads elements until it meets the end element and is given no length, so
// a block without one would make it run past the array.
bool hasEnd(const DeclarationBlock& block)
{
    return std::any_of(block.begin(), block.end(), [](const D3DVERTEXELEMENT9& e) { return isDeclEnd(e); });
}

} // namespace

// ---------------------------------------------------------------------------------------------

CommandBuffer_Dx9::CommandBuffer_Dx9() { reset(); }

// The references live as plain words in the stream, which the vector's own destructor knows
// nothing about, so they must be given back here.
CommandBuffer_Dx9::~CommandBuffer_Dx9() { dropAllObjects(); }

// Can be called repeatedly: it does nothing if the type already has a key, or if there is no type
// library yet.
void CommandBuffer_Dx9::registerType()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    if (library == nullptr || library->keyFor(typeid(CommandBuffer_Dx9)).has_value()) {
        return;
    }
    library->registerType<CommandBuffer_Dx9>();
}

const char* CommandBuffer_Dx9::counterName(std::size_t index)
{
    return index < kCounterCount ? kCounterNames[index] : nullptr;
}

const char* CommandBuffer_Dx9::patchKindTypeName(std::uint32_t kind)
{
    return kind < kPatchKindCount ? kPatchKindTypeNames[kind] : nullptr;
}

// Up to 128 words the byte is the exact length; above that it counts blocks of 16 words, offset by
// 128. For 161 words it is (161 + 15) / 16 + 128 = 139, and for 129 words it is 137.
std::uint32_t CommandBuffer_Dx9::sizeByteFor(std::uint32_t payloadWords)
{
    return payloadWords <= 128 ? payloadWords : (payloadWords + 15) / 16 + 128;
}

// Turns a size byte back into the words set aside, which for long payloads is the length rounded
// up to 16: byte 139 gives 176 words for a payload of 161, leaving 15 of padding. Each walk over
// the stream steps by this number plus one for the header.
std::uint32_t CommandBuffer_Dx9::reservedWords(std::uint32_t sizeByte)
{
    return sizeByte <= 128 ? sizeByte : (sizeByte - 128) * 16;
}

// The patch lists get one entry per 128 bytes each: 4096 bytes reserve 1024 words and 32 entries
// in every list. This is only a hint, as both grow when needed.
void CommandBuffer_Dx9::reserve(std::size_t bytes)
{
    m_words.reserve(bytes / 4);
    for (auto& list : m_patches) {
        list.reserve(bytes / 128);
    }
}

void CommandBuffer_Dx9::reset()
{
    // Must come before the words are cleared, because they are the only record of the references
    // held.
    dropAllObjects(); // the resources, as releaseResources(false) drops them, and the rest
    m_words.clear();
    for (auto& list : m_patches) {
        list.clear();
    }
    m_cache = Cache{};
    m_counters.fill(0);
    m_touched = 0;
    m_firstDraw = 0;
}

// Adds a header and a zero-filled payload and returns the payload's address, or null if the
// payload is longer than the size byte scheme is allowed to carry. The pointer is good only until
// the next append, which may move the words; anything kept longer must be an index.
std::uint32_t* CommandBuffer_Dx9::append(std::uint32_t opcode, std::uint32_t payloadWords, std::uint32_t stateClass,
                                         std::uint32_t argument)
{
    if (payloadWords > kMaxPayloadWords) {
        return nullptr;
    }
    const std::uint32_t sizeByte = sizeByteFor(payloadWords);
    const std::size_t start = m_words.size();
    const std::size_t needed = start + 1 + reservedWords(sizeByte);
    // Capacity at least doubles, so the cost of moving the words stays low over many appends; the
    // exact need wins when that is larger, as on an empty buffer.
    if (needed > m_words.capacity()) {
        m_words.reserve(std::max(2 * m_words.capacity(), needed));
    }
    m_words.resize(needed);
    m_words[start] = header(opcode, sizeByte, stateClass, argument);
    // Class 0 sets bit 0, so the mask is nonzero after any command. draw() relies on this.
    m_touched |= 1u << (stateClass & 31u);
    return m_words.data() + start + 1;
}

// Entries hold a word index rather than an address, so they stay right when the vector moves.
// Kinds out of range are ignored.
void CommandBuffer_Dx9::addPatch(std::uint32_t kind, std::uint32_t pathHash, std::uint32_t wordIndex)
{
    if (kind < kPatchKindCount) {
        m_patches[kind].push_back({pathHash, wordIndex});
    }
}

// Appends a command whose first payload word is a device object. The buffer holds one reference
// for each such word, so an object set three times is held three times, and each word is released
// separately.
void CommandBuffer_Dx9::appendObject(std::uint32_t opcode, std::uint32_t payloadWords, std::uint32_t stateClass,
                                     std::uint32_t argument, std::uint32_t kind, std::uint32_t pathHash,
                                     IUnknown* object)
{
    std::uint32_t* payload = append(opcode, payloadWords, stateClass, argument);
    payload[0] = d3dHandleOf(object);
    // A null object gets no reference and no patch entry, so that command stays empty and a later
    // rebind can't fill it.
    if (object != nullptr) {
        object->AddRef();
        if (kind != kNoPatch) {
            addPatch(kind, pathHash, static_cast<std::uint32_t>(payload - m_words.data()));
        }
    }
}

// Copies the whole state record into the stream, so replay doesn't need the state object any more.
// The patch entry names the record's first word, and a rebind overwrites the full record from
// there.
void CommandBuffer_Dx9::appendRecord(std::uint32_t opcode, std::uint32_t stateClass, std::uint32_t argument,
                                     std::uint32_t kind, std::uint32_t pathHash,
                                     std::span<const std::uint32_t> record)
{
    std::uint32_t* payload = append(opcode, static_cast<std::uint32_t>(record.size()), stateClass, argument);
    std::copy(record.begin(), record.end(), payload);
    addPatch(kind, pathHash, static_cast<std::uint32_t>(payload - m_words.data()));
}

// The pattern for all cached setters: return early on an index out of range or an unchanged value,
// then update cache and counter and append. The cache compares handles only, so the same surface
// under another path hash adds neither a command nor a patch entry.
void CommandBuffer_Dx9::setRenderTarget(std::uint32_t index, IDirect3DSurface9* surface, std::uint32_t pathHash)
{
    if (index >= kRenderTargetCount || m_cache.renderTargets[index] == d3dHandleOf(surface)) {
        return;
    }
    m_cache.renderTargets[index] = d3dHandleOf(surface);
    ++m_counters[SwitchRenderTarget];
    appendObject(OpSetRenderTarget, 1, 0, index, PatchRenderTarget, pathHash, surface);
}

void CommandBuffer_Dx9::setDepthStencil(IDirect3DSurface9* surface, std::uint32_t pathHash)
{
    if (m_cache.depthStencil == d3dHandleOf(surface)) {
        return;
    }
    m_cache.depthStencil = d3dHandleOf(surface);
    ++m_counters[SwitchDepthTarget];
    appendObject(OpSetDepthStencil, 1, 0, 0, PatchRenderTarget, pathHash, surface);
}

void CommandBuffer_Dx9::setIndices(IDirect3DIndexBuffer9* buffer, std::uint32_t pathHash)
{
    if (m_cache.indices == d3dHandleOf(buffer)) {
        return;
    }
    m_cache.indices = d3dHandleOf(buffer);
    ++m_counters[SwitchIndices];
    appendObject(OpSetIndices, 1, 0, 0, PatchIndexBuffer, pathHash, buffer);
}

void CommandBuffer_Dx9::setStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t stride,
                                        std::uint32_t pathHash)
{
    // Buffer and stride are compared together: the same buffer with a new stride needs a new
    // command, as one device call sets both.
    if (stream >= kStreamCount ||
        (m_cache.streams[stream] == d3dHandleOf(buffer) && m_cache.strides[stream] == stride)) {
        return;
    }
    m_cache.streams[stream] = d3dHandleOf(buffer);
    m_cache.strides[stream] = stride;
    ++m_counters[SwitchVertexStream];
    appendObject(OpSetStreamSource, 2, kClassStream + stream, stream, PatchVertexBuffer, pathHash, buffer);
    // A two-word payload has no padding, so the last word of the stream is this command's second
    // payload word. This must happen before anything else is appended.
    m_words.back() = stride;
}

void CommandBuffer_Dx9::setStreamSourceFreq(std::uint32_t stream, std::uint32_t setting)
{
    if (stream >= kStreamCount || m_cache.frequencies[stream] == setting) {
        return;
    }
    m_cache.frequencies[stream] = setting;
    ++m_counters[SwitchVertexStreamFreq];
    append(OpSetStreamSourceFreq, 1, kClassFrequency + stream, stream)[0] = setting;
}

void CommandBuffer_Dx9::setVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    // Null is refused here, unlike for shaders and textures, so a recorded declaration command
    // starts out with a real object.
    if (declaration == nullptr || m_cache.declaration == d3dHandleOf(declaration)) {
        return;
    }
    m_cache.declaration = d3dHandleOf(declaration);
    ++m_counters[SwitchDeclaration];
    appendObject(OpSetVertexDeclaration, 1, kClassDeclaration, 0, kNoPatch, 0, declaration);
}

// A null shader is recorded like any other value; on replay it switches the device back to
// fixed-function vertex processing.
void CommandBuffer_Dx9::setVertexShader(IDirect3DVertexShader9* shader, std::uint32_t pathHash)
{
    if (m_cache.vertexShader == d3dHandleOf(shader)) {
        return;
    }
    m_cache.vertexShader = d3dHandleOf(shader);
    ++m_counters[SwitchVertexShader];
    appendObject(OpSetVertexShader, 1, kClassVertexShader, 0, PatchVertexShader, pathHash, shader);
}

void CommandBuffer_Dx9::setPixelShader(IDirect3DPixelShader9* shader, std::uint32_t pathHash)
{
    if (m_cache.pixelShader == d3dHandleOf(shader)) {
        return;
    }
    m_cache.pixelShader = d3dHandleOf(shader);
    ++m_counters[SwitchPixelShader];
    appendObject(OpSetPixelShader, 1, kClassPixelShader, 0, PatchPixelShader, pathHash, shader);
}

void CommandBuffer_Dx9::setTexture(std::uint32_t stage, IDirect3DBaseTexture9* texture, std::uint32_t pathHash)
{
    if (stage >= kStageCount || m_cache.textures[stage] == d3dHandleOf(texture)) {
        return;
    }
    m_cache.textures[stage] = d3dHandleOf(texture);
    ++m_counters[SwitchTexture];
    appendObject(OpSetTexture, 1, kClassTexture + stage, stage, PatchTexture, pathHash, texture);
}

void CommandBuffer_Dx9::setSamplerState(std::uint32_t stage, const SamplerData_Dx9* state, std::uint32_t pathHash)
{
    // The cache compares addresses, not contents. Two objects with equal words produce two
    // commands, while a state object altered in place and set again produces none. The sampler,
    // blend, depth and raster setters all work this way.
    if (state == nullptr || stage >= kStageCount || m_cache.samplers[stage] == state) {
        return;
    }
    m_cache.samplers[stage] = state;
    ++m_counters[SwitchStateSampler];
    appendRecord(OpSetSamplerState, kClassSampler + stage, stage, PatchSamplerState, pathHash, state->words);
}

void CommandBuffer_Dx9::setBlendState(const BlendData_Dx9* state, std::uint32_t pathHash)
{
    if (state == nullptr || m_cache.blend == state) {
        return;
    }
    m_cache.blend = state;
    ++m_counters[SwitchStateBlend];
    appendRecord(OpSetBlendState, kClassBlend, 0, PatchBlendState, pathHash, state->words);
}

void CommandBuffer_Dx9::setDepthStencilState(const DepthStencilData_Dx9* state, std::uint32_t pathHash)
{
    if (state == nullptr || m_cache.depthStencilState == state) {
        return;
    }
    m_cache.depthStencilState = state;
    ++m_counters[SwitchStateDepth];
    appendRecord(OpSetDepthStencilState, kClassDepthStencil, 0, PatchDepthStencilState, pathHash, state->words);
}

void CommandBuffer_Dx9::setRasterState(const RasterData_Dx9* state, std::uint32_t pathHash)
{
    if (state == nullptr || m_cache.raster == state) {
        return;
    }
    m_cache.raster = state;
    ++m_counters[SwitchStateRaster];
    appendRecord(OpSetRasterState, kClassRaster, 0, PatchRasterState, pathHash, state->words);
}

// Constants aren't cached, so each valid call adds a command. Returns the stream index of the
// first float, or kNoWord if the input is refused. As an index it stays right while the stream
// grows, until a reset or load replaces the words.
std::uint32_t CommandBuffer_Dx9::appendConstants(std::uint32_t opcode, std::uint32_t startRegister,
                                                 const float* values, std::uint32_t registerCount)
{
    if (values == nullptr || registerCount == 0 || registerCount > kMaxConstantRegisters || startRegister > 0xFFFFu) {
        return kNoWord;
    }
    std::uint32_t* payload = append(opcode, 1 + 4 * registerCount, 0, 0);
    // The start register shares a word with the count, which is why values above 0xFFFF are
    // refused earlier. Three registers from register 5 give 0x00050003 and a payload of 1 + 4 * 3
    // = 13 words.
    payload[0] = registerCount | (startRegister << 16);
    std::memcpy(payload + 1, values, std::size_t{registerCount} * 4 * sizeof(float));
    return static_cast<std::uint32_t>(payload + 1 - m_words.data());
}

std::uint32_t CommandBuffer_Dx9::setVertexShaderConstants(std::uint32_t startRegister, const float* values,
                                                          std::uint32_t registerCount)
{
    return appendConstants(OpSetVertexConstants, startRegister, values, registerCount);
}

std::uint32_t CommandBuffer_Dx9::setPixelShaderConstants(std::uint32_t startRegister, const float* values,
                                                         std::uint32_t registerCount)
{
    return appendConstants(OpSetPixelConstants, startRegister, values, registerCount);
}

// Without flags there is nothing to clear, so no command is written. The depth value is kept as
// its bit pattern and turned back into a float on replay.
void CommandBuffer_Dx9::clear(std::uint32_t flags, D3DCOLOR colour, float z, std::uint32_t stencil)
{
    if (flags == 0) {
        return;
    }
    std::uint32_t* payload = append(OpClear, 3, 0, flags);
    payload[0] = colour;
    payload[1] = std::bit_cast<std::uint32_t>(z);
    payload[2] = stencil;
}

// Packs the record's 16-bit fields in pairs into three words; primitive type 4 with base vertex
// 100 gives 0x00640004. The instance count only feeds the counters: 12 primitives with 50
// instances add one dip, 50 objects and 600 triangles. Instancing on the device comes from the
// stream frequencies.
void CommandBuffer_Dx9::draw(const DrawRecord& record, std::uint32_t instanceCount)
{
    std::uint32_t* payload = append(OpDraw, 3, 0, 0);
    payload[0] = record.primitiveType | (std::uint32_t{record.baseVertex} << 16);
    payload[1] = record.vertexCountMinusOne | (std::uint32_t{record.startIndex} << 16);
    payload[2] = record.primitiveCount | (std::uint32_t{record.zero} << 16);
    ++m_counters[Dips];
    m_counters[Objects] += instanceCount;
    m_counters[Triangles] += std::uint32_t{record.primitiveCount} * instanceCount;
    // Keeps the classes set before the first draw. The append above has already set bit 0, so the
    // stored mask can't be 0 and later draws leave it alone. With only the two shaders set
    // beforehand it is 0x1 | 0x400 | 0x800 = 0xC01.
    if (m_firstDraw == 0) {
        m_firstDraw = m_touched;
    }
}

// Runs the commands in recorded order and changes nothing in the stream, so the same buffer can be
// replayed again. Device results are not checked.
void CommandBuffer_Dx9::replay(IDirect3DDevice9* device, IDirect3DSurface9* defaultBackBuffer,
                               IDirect3DSurface9* defaultDepthStencil)
{
    const ReplayTarget target{device, defaultBackBuffer, defaultDepthStencil, &m_constantScratch};
    const std::uint32_t* command = m_words.data();
    const std::uint32_t* const end = command + m_words.size();
    while (command < end) {
        const std::uint32_t word = *command;
        // No check on the opcode: the words come either from append or from a load that has
        // verified each command.
        kHandlers[word & 0xFFu](command + 1, word >> 24, target);
        command += 1 + reservedWords((word >> 8) & 0xFFu);
    }
}

// Drops the resources but keeps the commands and patch entries, so rebinding can fill the same
// words again. With onlyDefaultPool it frees what Direct3D 9 demands to be gone before a device
// reset and leaves the rest bound.
void CommandBuffer_Dx9::releaseResources(bool onlyDefaultPool)
{
    for (std::size_t at = 0; at < m_words.size(); at += 1 + reservedWords((m_words[at] >> 8) & 0xFFu)) {
        const std::uint32_t opcode = m_words[at] & 0xFFu;
        IUnknown* held = holdsResource(opcode) ? d3dObjectOfHandle(m_words[at + 1]) : nullptr;
        if (held == nullptr || (onlyDefaultPool && poolOf(opcode, held) != D3DPOOL_DEFAULT)) {
            continue;
        }
        // The word is emptied so that a second release, the destructor or a replay meets an empty
        // handle rather than one whose reference was given away.
        m_words[at + 1] = 0;
        held->Release();
    }
}

// Also covers shaders and declarations, which releaseResources keeps. Emptying each word makes it
// harmless to call twice, as happens when a reset is followed by destruction.
void CommandBuffer_Dx9::dropAllObjects()
{
    for (std::size_t at = 0; at < m_words.size(); at += 1 + reservedWords((m_words[at] >> 8) & 0xFFu)) {
        if (!holdsObject(m_words[at] & 0xFFu)) {
            continue;
        }
        if (IUnknown* held = d3dObjectOfHandle(m_words[at + 1])) {
            m_words[at + 1] = 0;
            held->Release();
        }
    }
}

// The new object gains its reference before the old one loses its own. If both are the same object
// and this is its last reference, the other order would destroy it before it could be stored
// again.
void CommandBuffer_Dx9::replaceObject(std::uint32_t wordIndex, IUnknown* object)
{
    if (object != nullptr) {
        object->AddRef();
    }
    IUnknown* old = d3dObjectOfHandle(m_words[wordIndex]);
    m_words[wordIndex] = d3dHandleOf(object);
    if (old != nullptr) {
        old->Release();
    }
}

// Puts an object into every word recorded under this path hash, and each word takes its own
// reference. The cast is done once, before the loop.
void CommandBuffer_Dx9::rebind(std::uint32_t kind, std::uint32_t pathHash, IUnknown* object, std::uint32_t stride)
{
    // Render targets go through rebindRenderTarget and state records through the other overload;
    // here they are ignored.
    if (kind == PatchRenderTarget || kind == PatchUnused || kind >= kPatchKindCount || recordWordsOf(kind) != 0) {
        return;
    }
    // Null empties the matching words and releases what they held. An object of a different
    // interface becomes null too and has the same effect.
    IUnknown* typed = asKindObject(kind, object);
    for (const PatchEntry& entry : m_patches[kind]) {
        if (entry.pathHash != pathHash) {
            continue;
        }
        replaceObject(entry.wordIndex, typed);
        // A vertex buffer's stride sits in the word after its handle. It is left as it was when
        // the word is being emptied.
        if (kind == PatchVertexBuffer && typed != nullptr) {
            m_words[entry.wordIndex + 1] = stride;
        }
    }
}

// The length must equal the kind's full record: a shorter one would leave a mix of old and new
// state, and a longer one would write into the next command. Kinds that hold objects give 0 words
// and are turned away.
void CommandBuffer_Dx9::rebind(std::uint32_t kind, std::uint32_t pathHash, std::span<const std::uint32_t> record)
{
    const std::size_t words = recordWordsOf(kind);
    if (words == 0 || record.size() != words) {
        return;
    }
    for (const PatchEntry& entry : m_patches[kind]) {
        if (entry.pathHash == pathHash) {
            std::copy(record.begin(), record.end(), m_words.begin() + entry.wordIndex);
        }
    }
}

// Reaches colour and depth commands alike, since both note their surfaces under the same kind. A
// null surface empties the words, and replay then falls back to its defaults where it has them.
void CommandBuffer_Dx9::rebindRenderTarget(IDirect3DSurface9* surface, std::uint32_t pathHash)
{
    for (const PatchEntry& entry : m_patches[PatchRenderTarget]) {
        if (entry.pathHash == pathHash) {
            replaceObject(entry.wordIndex, surface);
        }
    }
}

// Gives each path hash once, in the order of first recording; the set only detects repeats. Hashes
// 7, 3, 7 give 7, 3.
std::vector<std::uint32_t> CommandBuffer_Dx9::collectPatchNames(std::uint32_t kind) const
{
    std::vector<std::uint32_t> names;
    if (kind >= kPatchKindCount) {
        return names;
    }
    std::set<std::uint32_t> seen;
    for (const PatchEntry& entry : m_patches[kind]) {
        if (seen.insert(entry.pathHash).second) {
            names.push_back(entry.pathHash);
        }
    }
    return names;
}

std::span<const CommandBuffer_Dx9::PatchEntry> CommandBuffer_Dx9::patches(std::uint32_t kind) const
{
    if (kind >= kPatchKindCount) {
        return {};
    }
    return m_patches[kind];
}

// ---------------------------------------------------------------------------------------------
// The stored form

void CommandBuffer_Dx9::saveArchive(Serialization::BinaryOutArchive& out) const
{
    // The owner: the device of the first declaration.
    IDirect3DDevice9* owner = nullptr;
    // One entry per declaration command, repeats included. The index written into the words below
    // counts the same commands in the same order, so declarations A, B, A become indices 0, 1, 2
    // with three blocks.
    std::vector<IDirect3DVertexDeclaration9*> declarations;
    for (std::size_t at = 0; at < m_words.size(); at += 1 + reservedWords((m_words[at] >> 8) & 0xFFu)) {
        if ((m_words[at] & 0xFFu) == OpSetVertexDeclaration) {
            declarations.push_back(d3dHandleObject<IDirect3DVertexDeclaration9>(m_words[at + 1]));
            if (owner == nullptr && declarations.back() != nullptr) {
                // GetDevice adds a reference to the device, which is released once the archive has
                // numbered it.
                declarations.back()->GetDevice(&owner);
            }
        }
    }
    if (owner == nullptr) {
        out.saveScalar(kNoOwner);
    } else {
        out.saveScalar(kOwnerMarker);
        out.saveScalar(std::uint8_t{0});
        out.saveScalar(out.numberObject(owner).reference);
        owner->Release();
    }
    out.saveScalar(std::uint8_t{0});

    // The words, with no object handles: resources are rebound after loading and declarations
    // are stored as element blocks, named by their index.
    std::vector<std::uint32_t> words = m_words;
    std::uint32_t declarationIndex = 0;
    for (std::size_t at = 0; at < words.size(); at += 1 + reservedWords((words[at] >> 8) & 0xFFu)) {
        const std::uint32_t opcode = words[at] & 0xFFu;
        if (opcode == OpSetVertexDeclaration) {
            // Replaces the live handle in the copy only; the buffer itself stays replayable.
            // Command sizes don't change, so the word indices in the patch lists are still right
            // for the stored form.
            words[at + 1] = declarationIndex++;
        } else if (holdsObject(opcode)) {
            words[at + 1] = 0;
        }
    }
    out.saveScalar(static_cast<std::uint32_t>(words.size()));
    for (const std::uint32_t word : words) {
        out.saveScalar(word);
    }

    // The number of lists is stored with them, so a reader with more kinds can take a shorter set.
    // State records keep their words in the stream, while their entries here still allow a later
    // rebind.
    out.saveScalar(static_cast<std::uint32_t>(kPatchKindCount));
    for (const auto& list : m_patches) {
        out.saveScalar(std::uint8_t{0});
        out.saveScalar(static_cast<std::uint32_t>(list.size()));
        for (const PatchEntry& entry : list) {
            out.saveScalar(std::uint8_t{0});
            out.saveScalar(entry.pathHash);
            out.saveScalar(entry.wordIndex);
        }
    }
    out.saveScalar(m_firstDraw);
    out.saveScalar(m_touched);
    out.saveScalar(std::uint8_t{0});

    out.saveScalar(static_cast<std::uint32_t>(declarations.size()));
    for (IDirect3DVertexDeclaration9* declaration : declarations) {
        out.saveScalar(std::uint8_t{0});
        writeDeclarationBlock(out, declaration);
    }
}

// Clears the buffer first, so a refused load leaves it empty instead of with its former contents.
// The text reported is the reason from the checks or, if reading itself failed, the archive's own
// description.
void CommandBuffer_Dx9::loadArchive(Serialization::BinaryInArchive& in)
{
    static constexpr const char* kFunction = "Render::CommandBuffer_Dx9::load";
    reset();
    const char* problem = loadChecked(in);
    if (problem != nullptr) {
        in.refuse(Serialization::LoadError::Malformed, kReportCode, kFunction, problem);
    }
    if (in.failed()) {
        CORE_REPORT(kReportCode, kFunction, "command buffer refused: %s at byte %llu",
                    problem != nullptr ? problem : in.result().describe(),
                    static_cast<unsigned long long>(in.result().offset()));
    }
}

// Returns the reason for a refusal. Null means either success or an archive that failed while
// being read, so the caller must also ask in.failed(). Everything is built in local variables and
// moved into the members only at the end.
const char* CommandBuffer_Dx9::loadChecked(Serialization::BinaryInArchive& in)
{
    // The owner.
    IDirect3DDevice9* owner = nullptr;
    const auto ownerWord = in.loadScalar<std::uint32_t>();
    if (in.failed()) {
        return nullptr;
    }
    if (ownerWord == kOwnerMarker) {
        in.loadScalar<std::uint8_t>();
        const auto reference = in.loadScalar<std::uint32_t>();
        if (in.failed()) {
            return nullptr;
        }
        // The device can't be stored, so the reference has to lead to an import object that wraps
        // the live one. An unknown reference, an object of another type or an import without a
        // device ends the load.
        const auto* import = dynamic_cast<const Direct3DDeviceImport*>(in.findObject(reference));
        if (import == nullptr || import->device() == nullptr) {
            return "the owner device is not known to the archive";
        }
        owner = import->device();
    } else if (ownerWord != kNoOwner) {
        return "the owner is not a device reference";
    }
    // saveArchive writes a zero byte here and before several other parts. The value is ignored,
    // but the byte must be read to keep the later fields in step.
    in.loadScalar<std::uint8_t>();

    // The words.
    const std::uint32_t wordCount = in.readCount(4);
    std::vector<std::uint32_t> words;
    words.reserve(in.capacityFor(wordCount, 4));
    for (std::uint32_t i = 0; i < wordCount && !in.failed(); ++i) {
        words.push_back(in.loadScalar<std::uint32_t>());
    }

    // The patch lists.
    const auto listCount = in.loadScalar<std::uint32_t>();
    if (in.failed()) {
        return nullptr;
    }
    if (listCount > kPatchKindCount) {
        return "more than 11 patch lists";
    }
    // One leading byte plus two 32-bit fields: 1 + 4 + 4.
    constexpr std::uint32_t kEntryBytes = 9;
    std::array<std::vector<PatchEntry>, kPatchKindCount> patches;
    for (std::uint32_t kind = 0; kind < listCount && !in.failed(); ++kind) {
        in.loadScalar<std::uint8_t>();
        const std::uint32_t count = in.readCount(kEntryBytes);
        patches[kind].reserve(in.capacityFor(count, kEntryBytes));
        for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
            in.loadScalar<std::uint8_t>();
            const auto pathHash = in.loadScalar<std::uint32_t>();
            const auto wordIndex = in.loadScalar<std::uint32_t>();
            patches[kind].push_back({pathHash, wordIndex});
        }
    }
    const auto firstDraw = in.loadScalar<std::uint32_t>();
    const auto touched = in.loadScalar<std::uint32_t>();
    in.loadScalar<std::uint8_t>();

    // The declaration blocks.
    constexpr std::uint32_t kBlockBytes = 1 + kDeclarationBlockBytes;
    const std::uint32_t blockCount = in.readCount(kBlockBytes);
    std::vector<DeclarationBlock> blocks;
    blocks.reserve(in.capacityFor(blockCount, kBlockBytes));
    for (std::uint32_t i = 0; i < blockCount && !in.failed(); ++i) {
        in.loadScalar<std::uint8_t>();
        blocks.push_back(readDeclarationBlock(in));
    }
    if (in.failed()) {
        return nullptr;
    }

    // Every command must be one a writer produces, so that replay, rebinding and releasing never
    // step outside the words or meet a handle this process did not give the buffer.
    constexpr std::int8_t kNoKind = -1;
    std::vector<std::int8_t> kindAt(words.size(), kNoKind); // the patch kind each word can take
    std::vector<std::size_t> declarationWords;
    for (std::size_t at = 0; at < words.size();) {
        const std::uint32_t head = words[at];
        const std::uint32_t opcode = head & 0xFFu;
        const std::uint32_t sizeByte = (head >> 8) & 0xFFu;
        const std::uint32_t stateClass = (head >> 16) & 0xFFu;
        const std::uint32_t argument = head >> 24;
        if (opcode >= kOpcodeCount) {
            return "unknown command";
        }
        const std::uint32_t reserved = reservedWords(sizeByte);
        // Since at is below the size, the subtraction can't wrap. With 10 words and a header at 7,
        // two words remain, so a command reserving three is refused.
        if (reserved > words.size() - at - 1) {
            return "a command runs past the end of the stream";
        }
        const std::uint32_t* payload = words.data() + at + 1;
        std::uint32_t expected = kPayloadWords[opcode];
        if (opcode == OpSetVertexConstants || opcode == OpSetPixelConstants) {
            // The count is read from the payload, so there must be at least one payload word
            // first. Its range is checked before it enters the size calculation.
            const std::uint32_t count = reserved > 0 ? payload[0] & 0xFFFFu : 0;
            if (count == 0 || count > kMaxConstantRegisters) {
                return "a constant command with a register count no writer produces";
            }
            expected = 1 + 4 * count;
        }
        // The byte must be exactly what the writer would compute, which also proves that the
        // payload is long enough for the handler that reads it. A draw needs 3, so both 2 and 4
        // are refused.
        if (sizeByte != sizeByteFor(expected)) {
            return "a payload size that does not match its command";
        }
        // By default only argument 0 passes. Commands that address a target, stream or stage get
        // their own limit, and a clear may use the whole byte because its flags are there.
        std::uint32_t argumentLimit = 1;
        switch (opcode) {
        case OpSetRenderTarget:
            argumentLimit = kRenderTargetCount;
            break;
        case OpSetStreamSource:
        case OpSetStreamSourceFreq:
            argumentLimit = kStreamCount;
            break;
        case OpSetTexture:
        case OpSetSamplerState:
            argumentLimit = kStageCount;
            break;
        case OpClear:
            argumentLimit = 0x100;
            break;
        default:
            break;
        }
        if (argument >= argumentLimit || stateClass != stateClassOf(opcode, argument)) {
            return "a command argument or state class out of range";
        }
        if (opcode == OpSetVertexDeclaration) {
            if (payload[0] >= blocks.size()) {
                return "a declaration index beyond the stored declarations";
            }
            // Tested after the index is known to be in range, and before any declaration is
            // created.
            if (!hasEnd(blocks[payload[0]])) {
                return "a stored declaration without its end element";
            }
            declarationWords.push_back(at + 1);
        } else if (holdsObject(opcode) && payload[0] != 0) {
            return "a device object word that is not empty";
        }
        if (const std::uint32_t kind = patchKindOf(opcode); kind != kNoPatch) {
            kindAt[at + 1] = static_cast<std::int8_t>(kind);
        }
        at += 1 + reserved;
    }
    for (std::uint32_t kind = 0; kind < kPatchKindCount; ++kind) {
        for (const PatchEntry& entry : patches[kind]) {
            // Rebinding writes through these indices without a check. An entry must therefore name
            // the first payload word of a command of the same kind; that word's checked size then
            // leaves room for a full record, or for a stride after a buffer.
            if (entry.wordIndex >= words.size() || kindAt[entry.wordIndex] != static_cast<std::int8_t>(kind)) {
                return "a patch entry that does not point at a word of its kind";
            }
        }
    }
    if (!declarationWords.empty() && owner == nullptr) {
        return "declarations without an owner device";
    }

    // The declarations are live at once; every other object waits to be rebound.
    for (std::size_t i = 0; i < declarationWords.size(); ++i) {
        // Each word still holds a block index until it is overwritten with the new handle below,
        // whose reference from creation passes to the stream. Two words naming the same block get
        // separate declarations.
        const std::size_t at = declarationWords[i];
        IDirect3DVertexDeclaration9* declaration = nullptr;
        if (FAILED(owner->CreateVertexDeclaration(blocks[words[at]].data(), &declaration)) || declaration == nullptr) {
            // Words before i already hold new declarations, and nothing else would release them
            // because the local vector is about to be discarded. If the third creation fails, the
            // first two are released here.
            for (std::size_t made = 0; made < i; ++made) {
                d3dObjectOfHandle(words[declarationWords[made]])->Release();
            }
            return "the device refused a stored declaration";
        }
        words[at] = d3dHandleOf(declaration);
    }

    // Nothing can fail from here on. The cache and counters aren't part of the stored form and
    // stay as the reset left them.
    m_words = std::move(words);
    m_patches = std::move(patches);
    m_firstDraw = firstDraw;
    m_touched = touched;
    return nullptr;
}

} // namespace Render
