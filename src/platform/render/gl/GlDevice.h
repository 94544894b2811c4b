#pragma once
// The GL device: the device seam over the process's GL 3.3 core context. The back buffer and
// every render target are GL textures drawn through one framebuffer object; pictures are kept
// top row first as Direct3D has them (the device draws upside down), so that read-backs come
// in Direct3D's row order and Present turns the back buffer over onto the window. A GL context is
// never lost: TestCooperativeLevel answers success and Reset makes a new back buffer, keeping
// the managed resources.

#include "platform/render/D3d9.h"
#include "platform/render/gl/GlRegisterFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Cursor;
struct SDL_Window;

namespace gl {

struct GlDeviceShared;
class GlProgram;
class GlSurface;

// Makes a GL device on the window (the parameters' device window, else the focus window; one that
// SDL did not make draws on the context's hidden window). D3DERR_NOTAVAILABLE when this machine
// has no GL 3.3 core context (deviceFailure() says why), or when full screen is asked for and the
// window's display has no mode for it. A full-screen device holds its window full screen in a
// display mode of its own (Reset too), until a windowed Reset or its end gives the display back.
HRESULT createDevice(D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters,
                     IDirect3DDevice9** device);
const std::string& deviceFailure();

// Whether the GL device takes the format for the usage and resource type (the adapter's
// CheckDeviceFormat for the GL device types).
HRESULT checkFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);

// The capabilities of a GL device of the type on this machine's GL context;
// D3DERR_NOTAVAILABLE without one.
HRESULT contextCaps(D3DDEVTYPE type, D3DCAPS9* caps);

class GlDevice;
// The GL device behind a seam device (null when it is another kind).
GlDevice* glDevice(IDirect3DDevice9* device);

class GlDevice final : public IDirect3DDevice9 {
public:
    GlDevice(D3DDEVTYPE type, DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters, SDL_Window* window,
             HWND windowHandle);

    D3DDEVTYPE deviceType() const { return m_type; }
    DWORD behaviourFlags() const { return m_behaviour; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return m_parameters; }
    // The render states as they stand (Direct3D's defaults until set).
    const std::map<D3DRENDERSTATETYPE, DWORD>& renderStates() const { return m_renderStates; }
    // What the window shows since the last Present, top row first, four bytes per pixel (B, G,
    // R, A), with its size (for tests).
    std::vector<std::uint8_t> windowPicture(int* width, int* height);
    // The first GL error since the last call, 0 for none (for tests).
    static std::uint32_t takeGlError();
    // The GL programs made so far for pairs of live shaders (for tests).
    std::size_t programCount() const { return m_programs.size(); }
    // Drops the programs of a shader that goes.
    void forgetShader(std::uint64_t serial);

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

private:
    ~GlDevice() override;

    // Makes this device's window and state GL's, when another device used the context last.
    void activate();
    void applyAllState();
    void makeImplicitSurfaces();
    void releaseBindings();
    void bind(IUnknown*& slot, IUnknown* object);
    GlSurface* makeSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, bool counted);
    HRESULT createSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, IDirect3DSurface9** surface);
    void setFullViewport();
    void applyViewport();
    // Attaches the bound targets to the draw framebuffer; false when GL cannot draw into them.
    bool attachTargets();
    void applyRenderState(D3DRENDERSTATETYPE state);
    void applyBlend();
    void applyStencil();
    void applyDepthBias();
    void applyMasks();
    void applySampler(DWORD stage);
    void bindStageTexture(DWORD stage);
    DWORD renderState(D3DRENDERSTATETYPE state) const;
    DWORD samplerState(DWORD stage, D3DSAMPLERSTATETYPE state) const;
    // Points the vertex attributes at the bound streams by the bound declaration.
    void setUpVertexArrays();
    // The GL program of the bound shader pair, made on first use; null when a shader is missing
    // or GL cannot draw with the pair.
    GlProgram* boundProgram();
    // Puts the bound pair's program in use with the current constants and alpha test; false
    // when there is none to draw with.
    bool useProgram();

    D3DDEVTYPE m_type;
    DWORD m_behaviour;
    D3DPRESENT_PARAMETERS m_parameters;
    SDL_Window* m_window;
    HWND m_windowHandle;
    // SDL's id of the window, to tell whether it is still there.
    std::uint32_t m_windowId;
    std::shared_ptr<GlDeviceShared> m_shared;
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DSurface9* m_depthStencil = nullptr;
    bool m_inScene = false;
    BOOL m_cursorShown = 0;
    // The colour cursor last made from a surface; SDL shows it.
    SDL_Cursor* m_cursor = nullptr;
    std::map<D3DRENDERSTATETYPE, DWORD> m_renderStates;
    std::map<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD> m_samplerStates;
    D3DVIEWPORT9 m_viewport;
    // Bound objects (one reference each).
    IUnknown* m_targets[4] = {};
    IUnknown* m_depth = nullptr;
    IUnknown* m_textures[16] = {};
    IUnknown* m_streams[16] = {};
    UINT m_streamOffsets[16] = {};
    UINT m_streamStrides[16] = {};
    UINT m_streamFrequencies[16] = {};
    IUnknown* m_indices = nullptr;
    IUnknown* m_declaration = nullptr;
    IUnknown* m_vertexShader = nullptr;
    IUnknown* m_pixelShader = nullptr;
    // GL objects of the device.
    std::uint32_t m_drawFramebuffer = 0;
    std::uint32_t m_readFramebuffer = 0;
    std::uint32_t m_vertexArray = 0;
    std::uint32_t m_samplers[16] = {};
    bool m_targetsChanged = true;
    bool m_targetsComplete = false;
    std::uint32_t m_enabledAttributes = 0;
    // The shader constant registers, and the programs by the serials of their shaders.
    GlRegisterFile m_vertexConstants;
    GlRegisterFile m_pixelConstants;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::unique_ptr<GlProgram>> m_programs;
    // The state block being recorded, if any.
    std::unique_ptr<std::vector<std::function<void(IDirect3DDevice9*)>>> m_recording;
};

} // namespace gl
