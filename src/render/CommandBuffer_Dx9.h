#pragma once
#include "core/ReferencedObject.h"
#include "platform/render/D3d9.h"
#include "render/DrawRecord.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Serialization {
class BinaryInArchive;
class BinaryOutArchive;
class FieldReader;
class FieldWriter;
} // namespace Serialization

namespace Render {

class BlendData_Dx9;
class DepthStencilData_Dx9;
class RasterData_Dx9;
class SamplerData_Dx9;

// A recorded stream of device commands, replayed between BeginScene and EndScene.
//
// A command is a header word (byte 0 opcode, byte 1 payload size, byte 2 state class, byte 3
// small argument) and its payload words. A size byte n of 0..128 means n payload words; above
// 128 it means (n - 128) * 16 words, so a long payload is padded to whole blocks of 16 words.
// Payload words that hold a device object hold its 32-bit handle and one reference to it.
//
// Beside the words the buffer keeps one patch list per resource kind: (path hash, word index)
// pairs telling where each resource's object sits, so that a reloaded or re-created resource can
// be written into the recorded stream again (`rebind`) and default-pool objects can be dropped
// before a device reset (`releaseResources`). Every state writer compares with a cache of the
// last value written and emits nothing when it is unchanged; each emitted change is counted.
class CommandBuffer_Dx9 : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::CommandBuffer_Dx9";
    static constexpr std::uint32_t kTypeVersion = 1;
    using FieldOwner = CommandBuffer_Dx9;

    enum Opcode : std::uint32_t {
        OpSetRenderTarget,       // argument: target 0..3; payload: surface
        OpSetDepthStencil,       // payload: surface
        OpSetViewport,           // payload: X, Y, width, height, min Z, max Z (floats)
        OpSetIndices,            // payload: index buffer
        OpSetStreamSource,       // argument: stream 0..3; payload: vertex buffer, stride
        OpSetStreamSourceFreq,   // argument: stream 0..3; payload: frequency setting
        OpSetVertexDeclaration,  // payload: declaration
        OpSetVertexShader,       // payload: shader
        OpSetPixelShader,        // payload: shader
        OpSetVertexConstants,    // payload: count | start register << 16, then count four-float registers
        OpSetPixelConstants,     // as OpSetVertexConstants
        OpSetBlendState,         // payload: the blend record
        OpSetDepthStencilState,  // payload: the depth-stencil record
        OpSetRasterState,        // payload: the raster record
        OpSetTexture,            // argument: stage 0..7; payload: texture
        OpSetSamplerState,       // argument: stage 0..7; payload: the sampler record
        OpClear,                 // argument: clear flags; payload: colour, depth (float), stencil
        OpDraw,                  // payload: the draw record
    };
    static constexpr std::size_t kOpcodeCount = 18;

    // The statistic counters, in the order the device's statistics view prints them. The buffer
    // counts the first 16; the frame builder counts the rest.
    enum Counter : std::size_t {
        Objects,
        Dips,
        Triangles,
        SwitchIndices,
        SwitchVertexStream,
        SwitchVertexStreamFreq,
        SwitchDeclaration,
        SwitchVertexShader,
        SwitchPixelShader,
        SwitchTexture,
        SwitchStateSampler,
        SwitchStateBlend,
        SwitchStateDepth,
        SwitchStateRaster,
        SwitchRenderTarget,
        SwitchDepthTarget,
        CacheUnitUpdated,
        CacheBatchUpdated,
        CacheMeshUpdated,
        UnitNotReady,
        CbRendered,
        CbPatched,
        CbBuild,
    };
    static constexpr std::size_t kCounterCount = 23;

    // The resource kinds of the patch lists.
    enum PatchKind : std::uint32_t {
        PatchRenderTarget, // render and depth-stencil targets
        PatchIndexBuffer,
        PatchVertexBuffer,
        PatchUnused,
        PatchVertexShader,
        PatchPixelShader,
        PatchBlendState,
        PatchDepthStencilState,
        PatchRasterState,
        PatchTexture,
        PatchSamplerState,
    };
    static constexpr std::size_t kPatchKindCount = 11;

    struct PatchEntry {
        std::uint32_t pathHash;
        std::uint32_t wordIndex; // the word of the resource's object (the first word of a record)
    };

    static constexpr std::uint32_t kRenderTargetCount = 4;
    static constexpr std::uint32_t kStreamCount = 4;
    static constexpr std::uint32_t kStageCount = 8;
    // The longest payload a size byte can give: (255 - 128) blocks of 16 words.
    static constexpr std::uint32_t kMaxPayloadWords = (255 - 128) * 16;
    // The most four-float registers one constant command holds.
    static constexpr std::uint32_t kMaxConstantRegisters = (kMaxPayloadWords - 1) / 4;
    // Returned by the constant writers when they wrote nothing.
    static constexpr std::uint32_t kNoWord = 0xFFFFFFFFu;
    // The first word of a stored owner reference; a stored buffer without owner has only kNoOwner.
    static constexpr std::uint32_t kOwnerMarker = 0xFE880887u;
    static constexpr std::uint32_t kNoOwner = 0xFFFFFFFFu;
    // Bytes of one stored vertex declaration: 64 elements of 8 bytes.
    static constexpr std::uint32_t kDeclarationBlockBytes = 512;
    // Site code of the reports of a refused load.
    static constexpr std::uint32_t kReportCode = 0x2108;

    CommandBuffer_Dx9();
    ~CommandBuffer_Dx9() override;

    // Registers the stored type with the process's type library; a second call changes nothing.
    static void registerType();
    static const char* counterName(std::size_t index);
    // The registered type name of the resources of a patch kind; null for kind 3 and above 10.
    static const char* patchKindTypeName(std::uint32_t kind);
    // Header byte 1 for a payload of the given words, and the words a size byte reserves.
    static std::uint32_t sizeByteFor(std::uint32_t payloadWords);
    static std::uint32_t reservedWords(std::uint32_t sizeByte);

    // Grows the stream to at least bytes / 4 words and every patch list to bytes / 128 entries.
    void reserve(std::size_t bytes);
    // Drops every object the stream holds and empties the stream, the patch lists, the cache, the
    // counters and both masks.
    void reset();
    // Appends a command with its payload zeroed and returns its first payload word (valid until
    // the next append); null for a payload longer than kMaxPayloadWords.
    std::uint32_t* append(std::uint32_t opcode, std::uint32_t payloadWords, std::uint32_t stateClass,
                          std::uint32_t argument);
    void addPatch(std::uint32_t kind, std::uint32_t pathHash, std::uint32_t wordIndex);

    // State writers: each emits a command only when the value differs from the cache. A resource
    // object with a path hash also gets an entry in its patch list. Indices, streams and stages
    // beyond the buffer's range, and null pipeline states, write nothing.
    void setRenderTarget(std::uint32_t index, IDirect3DSurface9* surface, std::uint32_t pathHash);
    void setDepthStencil(IDirect3DSurface9* surface, std::uint32_t pathHash);
    void setIndices(IDirect3DIndexBuffer9* buffer, std::uint32_t pathHash);
    // The cache compares the buffer and its stride.
    void setStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t stride,
                         std::uint32_t pathHash);
    void setStreamSourceFreq(std::uint32_t stream, std::uint32_t setting);
    // A null declaration writes nothing: every stored declaration command names one.
    void setVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    void setVertexShader(IDirect3DVertexShader9* shader, std::uint32_t pathHash);
    void setPixelShader(IDirect3DPixelShader9* shader, std::uint32_t pathHash);
    void setTexture(std::uint32_t stage, IDirect3DBaseTexture9* texture, std::uint32_t pathHash);
    // The pipeline states compare by record object; the payload is a copy of the record.
    void setSamplerState(std::uint32_t stage, const SamplerData_Dx9* state, std::uint32_t pathHash);
    void setBlendState(const BlendData_Dx9* state, std::uint32_t pathHash);
    void setDepthStencilState(const DepthStencilData_Dx9* state, std::uint32_t pathHash);
    void setRasterState(const RasterData_Dx9* state, std::uint32_t pathHash);

    // Shader constants: one command with the registers' current values. Returns the word index of
    // register 0's first value (register i starts 4 * i words later), so the caller can copy new
    // values in later; kNoWord when nothing was written (no registers, more than
    // kMaxConstantRegisters, or a start register above 0xFFFF).
    std::uint32_t setVertexShaderConstants(std::uint32_t startRegister, const float* values,
                                           std::uint32_t registerCount);
    std::uint32_t setPixelShaderConstants(std::uint32_t startRegister, const float* values,
                                          std::uint32_t registerCount);

    // Clears the whole target; nothing is written for flags 0.
    void clear(std::uint32_t flags, D3DCOLOR colour, float z, std::uint32_t stencil);
    // A draw command; "dips" + 1, "objects" + instances, "triangles" + primitives * instances.
    void draw(const DrawRecord& record, std::uint32_t instanceCount = 1);

    // Runs every command on the device in stream order. A null target 0 or depth-stencil surface
    // stands for the given defaults.
    void replay(IDirect3DDevice9* device, IDirect3DSurface9* defaultBackBuffer, IDirect3DSurface9* defaultDepthStencil);

    // Releases the surfaces, index and vertex buffers and textures of the stream and writes null
    // in their place: all of them, or only those in the default pool. Declarations and shaders stay.
    void releaseResources(bool onlyDefaultPool);

    // Writes a resource's current object into every word that list `kind` records for the path
    // hash, for kinds 1 (index buffer), 2 (vertex buffer; its stride goes into the next word),
    // 4 and 5 (vertex and pixel shader) and 9 (texture). The object is a seam object of the kind's
    // interface; null, or an object of another interface, writes null.
    void rebind(std::uint32_t kind, std::uint32_t pathHash, IUnknown* object, std::uint32_t stride = 0);
    // The same for the record kinds 6, 7, 8 and 10 (blend, depth-stencil, raster, sampler): the
    // record's words are copied over the recorded ones. A record of another length (none) leaves
    // them as they are.
    void rebind(std::uint32_t kind, std::uint32_t pathHash, std::span<const std::uint32_t> record);
    // The same for list 0 with a target's surface.
    void rebindRenderTarget(IDirect3DSurface9* surface, std::uint32_t pathHash);
    // The distinct path hashes of a patch list, in the order of their first entry.
    std::vector<std::uint32_t> collectPatchNames(std::uint32_t kind) const;

    const std::array<std::uint32_t, kCounterCount>& counters() const { return m_counters; }
    std::span<const std::uint32_t> words() const { return m_words; }
    std::span<const PatchEntry> patches(std::uint32_t kind) const;
    // Bit c set: a command of state class c was written since the last reset.
    std::uint32_t touchedStates() const { return m_touched; }
    // The touched-state mask as the first draw found it.
    std::uint32_t firstDrawStates() const { return m_firstDraw; }

    // The stored form. Loading replaces the buffer's content; the owner must be a
    // Direct3DDeviceImport registered on the archive when the buffer holds declarations, which
    // are created on its device. A damaged buffer is refused (a report, and the archive fails).
    void saveArchive(Serialization::BinaryOutArchive& out) const;
    void loadArchive(Serialization::BinaryInArchive& in);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (std::same_as<V, Serialization::FieldWriter>) {
            self.saveArchive(v.archive());
        } else if constexpr (std::same_as<V, Serialization::FieldReader>) {
            self.loadArchive(v.archive());
        }
        // The reference walks find nothing: the buffer holds device objects, not counted records.
    }

private:
    // The last value written for each kind of state: object handles (kUnknown: never written, so
    // the next set always emits) and record objects.
    struct Cache {
        static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu; // never a handle
        std::array<std::uint32_t, kRenderTargetCount> renderTargets{kUnknown, kUnknown, kUnknown, kUnknown};
        std::uint32_t depthStencil = kUnknown;
        std::uint32_t indices = 0;
        std::array<std::uint32_t, kStreamCount> streams{};
        std::array<std::uint32_t, kStreamCount> strides{};
        std::array<std::uint32_t, kStreamCount> frequencies{};
        std::uint32_t declaration = 0;
        std::uint32_t vertexShader = 0;
        std::uint32_t pixelShader = 0;
        const BlendData_Dx9* blend = nullptr;
        const DepthStencilData_Dx9* depthStencilState = nullptr;
        const RasterData_Dx9* raster = nullptr;
        std::array<std::uint32_t, kStageCount> textures{};
        std::array<const SamplerData_Dx9*, kStageCount> samplers{};
    };

    // Appends a one-object command holding the object (a reference added) and its patch entry.
    void appendObject(std::uint32_t opcode, std::uint32_t payloadWords, std::uint32_t stateClass,
                      std::uint32_t argument, std::uint32_t kind, std::uint32_t pathHash, IUnknown* object);
    void appendRecord(std::uint32_t opcode, std::uint32_t stateClass, std::uint32_t argument, std::uint32_t kind,
                      std::uint32_t pathHash, std::span<const std::uint32_t> record);
    std::uint32_t appendConstants(std::uint32_t opcode, std::uint32_t startRegister, const float* values,
                                  std::uint32_t registerCount);
    // Puts the object (a reference added) into the word, releasing what it held.
    void replaceObject(std::uint32_t wordIndex, IUnknown* object);
    // Releases the objects of every object word, declarations and shaders included.
    void dropAllObjects();
    // Reads and checks the stored form; the refusal text, or null when the buffer was taken.
    const char* loadChecked(Serialization::BinaryInArchive& in);

    std::vector<std::uint32_t> m_words;
    std::array<std::vector<PatchEntry>, kPatchKindCount> m_patches;
    Cache m_cache;
    std::array<std::uint32_t, kCounterCount> m_counters{};
    std::uint32_t m_touched = 0;
    std::uint32_t m_firstDraw = 0;
    // The float copy of constant registers handed to the device during replay.
    std::vector<float> m_constantScratch;
};

} // namespace Render
