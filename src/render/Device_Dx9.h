#pragma once
#include "core/RefPtr.h"
#include "platform/render/D3d9.h"
#include "render/Device.h"
#include "render/DeviceSettings.h"
#include "render/DisplayMode.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Core {
class FsNode;
} // namespace Core

namespace Render {

class CbWriter_Dx9;
class CommandBuffer_Dx9;
class FrameBuilder_Dx9;
class IndexBufferManager_Dx9;
class ShaderConstantTable;
class ShaderConstantTableLoader;
class TextureManager_Dx9;
class VertexBufferManager_Dx9;

// The Direct3D 9 render device: creates the Direct3D device and the resource managers, runs
// the frame (compile every submitted pass, then replay the command buffers in one scene),
// presents, survives device loss, switches between windowed and full-screen display, answers
// questions about the adapter and draws the statistics overlay. Main thread only.
class Device_Dx9 : public Device {
public:
    // Site code of the device's errors and reports.
    static constexpr std::uint32_t kErrorCode = 0x2108;
    static constexpr const char* kSourceFile = ".\\Device_Dx9.cpp";

    enum State : std::int32_t { NotCreated = 0, Usable = 1, Lost = 2 };

    enum StatisticsFlag : std::uint32_t { FrameTime = 1, Counters = 2, Timing = 4, DebugText = 8 };

    // The six managers of device data that pause while the device is lost, in this order.
    enum DataManager : std::size_t {
        VertexShaderManager,
        PixelShaderManager,
        BlendStateManager,
        RasterStateManager,
        SamplerStateManager,
        DepthStencilStateManager,
        DataManagerCount
    };

    // Names of the default pipeline parameters in the default state set.
    enum DefaultParameter : std::size_t {
        VertexShaderParameter,
        VertexInstanceShaderParameter,
        PixelShaderParameter,
        BlendStateParameter,
        RasterStateParameter,
        SamplerStateParameter,
        DepthStencilStateParameter,
        DefaultParameterCount
    };

    // What a buffer made in memory is created with.
    struct VertexBufferDescription {
        D3DVERTEXBUFFER_DESC description;
        std::uint32_t stride;
        // Minimum x, y, z, w, then maximum x, y, z, w: the empty box.
        std::array<float, 8> bounds;
    };
    static VertexBufferDescription describeVertexBuffer(const std::vector<std::uint16_t>& channels,
                                                        std::uint32_t vertexCount, std::uint32_t flags);
    static D3DINDEXBUFFER_DESC describeIndexBuffer(std::uint32_t indexCount, bool use32Bit, std::uint32_t flags);

    Device_Dx9();
    ~Device_Dx9() override;

    Core::RefPtr<VertexBuffer> createVertexBuffer(const char* name, const std::vector<std::uint16_t>& channels,
                                                  std::uint32_t vertexCount, std::uint32_t flags) override;
    Core::RefPtr<IndexBuffer> createIndexBuffer(const char* name, std::uint32_t indexCount, bool use32Bit,
                                                std::uint32_t flags) override;
    void setup(const DeviceSettings* settings) override;
    void shutdown() override;
    // Also starts a frame capture when one was asked for.
    void beginFrame() override;
    void submit(Context* context) override;
    void endFrame() override;
    void present() override;
    bool resetDevice() override;
    bool isLost() const override { return m_state != Usable; }
    void setStatisticsFlags(std::uint32_t flags) override { m_statisticsFlags = flags; }
    // Levels above 8 become 8.
    void setTextureDetail(std::uint32_t level) override;
    DisplayMode getDesktopMode() const override { return m_desktopMode; }
    void enumerateDisplayModes(std::uint32_t formatRow, std::vector<DisplayMode>& list) const override;
    void getCaps(DeviceCaps* caps) const override;
    void displayModeSwitch(bool fullscreen) override;
    bool isWindowed() const override { return m_presentParameters.Windowed != 0; }
    bool isFormatSupported(std::uint32_t formatRow, bool asTexture, bool asTarget) const override;
    void showCursor(bool show) override;
    void setCursor(std::int32_t hotX, std::int32_t hotY, Surface* surface) override;

    // From the frame builder while it compiles; null is ignored. Buffers replay in append order.
    void appendCommandBuffer(CommandBuffer_Dx9* buffer);
    void onDeviceLost();
    void onDeviceReset();
    void onDeactivate();
    void onActivate();

    // Invoked with the device; connect to them directly.
    DeviceDelegate& resetDelegate() const { return *m_resetDelegate; }
    DeviceDelegate& lostDelegate() const { return *m_lostDelegate; }
    DeviceDelegate& activatedDelegate() const { return *m_activatedDelegate; }
    DeviceDelegate& deactivatedDelegate() const { return *m_deactivatedDelegate; }

    State state() const { return m_state; }
    IDirect3DDevice9* d3dDevice() const { return m_device; }
    IDirect3D9* d3d() const { return m_d3d; }
    HWND window() const { return m_window; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return m_presentParameters; }
    bool instancingSupported() const { return m_instancing; }
    // The number of top mip levels textures skip (0..8).
    std::uint32_t textureDetail() const { return m_textureDetail; }
    std::uint32_t statisticsFlags() const { return m_statisticsFlags; }
    // The 23 render counters of the last executed frame.
    const std::array<std::uint32_t, 23>& frameStatistics() const { return m_frameStatistics; }
    std::uint32_t renderCpuMs() const { return m_renderCpuMs; }
    std::uint32_t renderGpuMs() const { return m_renderGpuMs; }
    std::uint32_t pixelCount() const { return m_pixelCount; }
    bool captureRequested() const { return m_captureRequest; }
    CbWriter_Dx9* captureWriter() const { return m_captureWriter.get(); }
    const char* defaultParameterName(DefaultParameter name) const { return m_defaultParameterNames[name]; }

    TextureManager_Dx9* textureManager() const { return m_textureManager.get(); }
    VertexBufferManager_Dx9* vertexBufferManager() const { return m_vertexBufferManager.get(); }
    IndexBufferManager_Dx9* indexBufferManager() const { return m_indexBufferManager.get(); }
    DeviceDataManagerBase* dataManager(DataManager which) const { return m_dataManagers[which].get(); }

    // Process-wide: the frame builder (made by the first device, gone with the last) and the
    // global vertex- and pixel-shader constant tables; null while there are none.
    static FrameBuilder_Dx9* frameBuilder();
    static ShaderConstantTable* vertexConstantTable();
    static ShaderConstantTable* pixelConstantTable();
    // Raised whenever a shader is made from its file, so that what was compiled against the
    // shaders before is compiled again.
    static std::uint32_t shaderRebuildCount();
    static void countShaderRebuild();
    // Creates the ".vsh", instanced ".vshi" and ".psh" shader nodes beside every ".fx" source
    // below the directory (the file tree's root without one); true.
    static bool registerShaderHandles(Core::FsNode* directory);
    // What the shaders compile with: the highest optimisation level.
    static constexpr std::uint32_t kShaderCompileFlags = 0x8000;

    // The registry value of the page "Application" that asks for a capture of the next frame.
    static constexpr const char* kCaptureFrameKey = "CaptureFrame";

private:
    void registerTypes();
    // Registers the serializable shader parameter types and Render::Mesh_Dx9.
    void registerParameterTypes();
    void registerMeshType();
    // Makes the manager of device data with the settings' default and sets its budget.
    template <class Manager>
    void makeDataManager(DataManager which, const DeviceSettings::ManagerSettings& settings);
    // Adds the managers' defaults to the default state set as the default pipeline parameters.
    void addDefaultPipelineParameters();
    void executeFrame();
    void drawStatistics();
    void readCaptureRequest();
    // Makes the anonymous memory file of a buffer made in memory and creates the buffer of the
    // type through the factory; the function names the caller in the fatal reports.
    Core::RefPtr<Core::ReferencedObject> createMemoryBuffer(const char* name, const char* suffix,
                                                            std::vector<char> form, const char* typeName,
                                                            const char* function);

    std::array<const char*, DefaultParameterCount> m_defaultParameterNames{};
    HWND m_window = nullptr;
    std::vector<Core::RefPtr<Context>> m_passes;
    std::vector<Core::RefPtr<CommandBuffer_Dx9>> m_commandBuffers;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DSurface9* m_depthStencil = nullptr;
    Core::RefPtr<Surface> m_cursor;
    std::int32_t m_cursorHotX = 0;
    std::int32_t m_cursorHotY = 0;
    Core::RefPtr<TextureManager_Dx9> m_textureManager;
    Core::RefPtr<VertexBufferManager_Dx9> m_vertexBufferManager;
    Core::RefPtr<IndexBufferManager_Dx9> m_indexBufferManager;
    std::array<Core::RefPtr<DeviceDataManagerBase>, DataManagerCount> m_dataManagers;
    Core::RefPtr<DeviceDelegate> m_resetDelegate;
    Core::RefPtr<DeviceDelegate> m_lostDelegate;
    Core::RefPtr<DeviceDelegate> m_activatedDelegate;
    Core::RefPtr<DeviceDelegate> m_deactivatedDelegate;
    std::int32_t m_previousWindowed = 0;
    D3DPRESENT_PARAMETERS m_presentParameters{};
    State m_state = NotCreated;
    ID3DXFont* m_font = nullptr;
    bool m_instancing = false;
    Core::RefPtr<ShaderConstantTableLoader> m_vertexConstantLoader;
    Core::RefPtr<ShaderConstantTableLoader> m_pixelConstantLoader;
    std::array<std::uint32_t, 23> m_frameStatistics{};
    std::uint32_t m_statisticsFlags = 0;
    std::uint32_t m_renderCpuMs = 0;
    std::uint32_t m_renderGpuMs = 0;
    std::uint32_t m_pixelCount = 0;
    bool m_captureRequest = false;
    Core::RefPtr<CbWriter_Dx9> m_captureWriter;
    DisplayMode m_desktopMode;
    // The mip skip last set; the texture manager applies it to its textures.
    std::uint32_t m_textureDetail = 0;
    // The overlay's frame clock: the ticks at the last overlay and the ticks per second.
    bool m_overlayClockStarted = false;
    std::uint64_t m_overlayTicks = 0;
    std::uint64_t m_overlayFrequency = 0;
};

} // namespace Render
