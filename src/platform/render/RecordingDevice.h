#pragma once
// The recording device: a device seam implementation that draws nothing. Every call is logged as
// one text line ("SetRenderState(27, 0)"; objects as "#<handle>", none as "null"); locks hand out
// real memory; the adapter's modes, capabilities and format answers and the device's loss are
// scripted. It serves the null-reference device type (the archiver's) and the tests.

#include "platform/render/D3d9.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace d3d {

// The process-wide call log of the adapter, the recording devices and the font.
class CallLog {
public:
    bool enabled = true;
    std::vector<std::string> lines;

    void add(std::string line);
    void clear() { lines.clear(); }
    // Lines that start with the prefix, in order.
    std::vector<std::string> matching(const std::string& prefix) const;
    // Index of the first line equal to the text at or after from, or -1.
    std::ptrdiff_t find(const std::string& line, std::size_t from = 0) const;
    bool contains(const std::string& line) const { return find(line) >= 0; }
    std::size_t count(const std::string& line) const;
};

CallLog& callLog();

// What the recording adapter and its devices answer. Tests set it before creating devices;
// resetScript restores these defaults.
struct Script {
    D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
    // Adapter modes per adapter format.
    std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
    D3DCAPS9 caps = defaultCaps();
    // CheckDeviceFormat's answer; empty: every format is supported except the 'INST' code.
    std::function<HRESULT(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)> checkFormat;
    HRESULT createDeviceResult = S_OK;
    // Answers popped by each call; when empty the call succeeds.
    std::deque<HRESULT> presentResults;
    std::deque<HRESULT> cooperativeResults;
    std::deque<HRESULT> resetResults;
    // The occlusion query answers S_FALSE this many times, then the pixel count.
    std::uint32_t occlusionPolls = 1;
    DWORD occlusionPixels = 0;
    bool failQueries = false;

    static D3DCAPS9 defaultCaps();
};

Script& script();
void resetScript();

// Which adapter Direct3DCreate9 makes. Off (the default): the display adapter (gl/GlAdapter.h),
// whose display modes are the display's, whose hardware, reference and software devices are GL
// devices and whose null-reference devices record. On: the recording adapter, whose display
// modes are scripted and whose every device records; programs whose tests drive the renderer's
// own device set-up turn it on once. resetScript leaves it as it is.
void setRecordingEveryDeviceType(bool on);
bool recordingEveryDeviceType();

// A new recording adapter (one reference): scripted modes, recording devices of every type.
IDirect3D9* createRecordingAdapter();

// The recording device behind a seam device (null when it is another kind).
class RecordingDevice;
RecordingDevice* recordingDevice(IDirect3DDevice9* device);

class RecordingDevice final : public IDirect3DDevice9 {
public:
    RecordingDevice(D3DDEVTYPE type, DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters);

    D3DDEVTYPE deviceType() const { return m_type; }
    DWORD behaviourFlags() const { return m_behaviour; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return m_parameters; }
    bool inScene() const { return m_inScene; }
    // Default-pool resources created by this device and still alive (the implicit surfaces apart).
    std::size_t liveDefaultPoolObjects() const;
    // The render states as last set (absent: never set).
    const std::map<D3DRENDERSTATETYPE, DWORD>& renderStates() const { return m_renderStates; }
    const std::map<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD>& samplerStates() const { return m_samplerStates; }
    IUnknown* boundRenderTarget(DWORD index) const;
    IUnknown* boundDepthStencil() const;
    IUnknown* boundTexture(DWORD stage) const;

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT EvictManagedResources() override;
    HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) override;
    BOOL ShowCursor(BOOL show) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,
                        D3DTEXTUREFILTERTYPE filter) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* shared) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, void* shared) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture, void* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               void* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, void* shared) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, void* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      void* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, void* shared) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** block) override;

    // Shared with the device's resources, which outlive it when they are still held.
    struct Shared;

private:
    ~RecordingDevice() override;
    void makeImplicitSurfaces();
    HRESULT createSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
                          DWORD usage, IDirect3DSurface9** surface);
    void bind(IUnknown*& slot, IUnknown* object);

    D3DDEVTYPE m_type;
    DWORD m_behaviour;
    D3DPRESENT_PARAMETERS m_parameters;
    std::shared_ptr<Shared> m_shared;
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DSurface9* m_depthStencil = nullptr;
    bool m_inScene = false;
    BOOL m_cursorShown = 0;
    std::map<D3DRENDERSTATETYPE, DWORD> m_renderStates;
    std::map<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD> m_samplerStates;
    // Bound objects (one reference each): targets 0..3, depth, textures 0..15, streams 0..15,
    // indices, declaration, shaders.
    IUnknown* m_targets[4] = {};
    IUnknown* m_depth = nullptr;
    IUnknown* m_textures[16] = {};
    IUnknown* m_streams[16] = {};
    IUnknown* m_indices = nullptr;
    IUnknown* m_declaration = nullptr;
    IUnknown* m_vertexShader = nullptr;
    IUnknown* m_pixelShader = nullptr;
    // The state block being recorded, if any.
    std::vector<std::function<void(IDirect3DDevice9*)>>* m_recording = nullptr;
};

} // namespace d3d
