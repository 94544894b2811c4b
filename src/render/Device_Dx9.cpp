/*
 * Drives one Direct3D 9 device from window setup through frames, loss and reset to teardown. The
 * constructor registers creators by type name, and setup makes the device and then the resource
 * managers which several of those creators ask. During a frame, contexts and command buffers are
 * only collected; endFrame compiles the passes through the shared frame builder and replays the
 * buffers, and present shows the result. A lost device is marked in m_state, which stops this work
 * until a later present has reset it. The frame builder and the shader constant tables are shared
 * by the live devices, counted in g_liveDevices.
 */
#include "render/Device_Dx9.h"

#include "core/Hash.h"
#include "core/Registry.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Context.h"
#include "render/Context_Dx9.h"
#include "render/Mesh_Dx9.h"
#include "render/DeviceCaps.h"
#include "render/DeviceSettings.h"
#include "render/Batch_Dx9.h"
#include "render/FrameBuilder_Dx9.h"
#include "render/Helpers/CbWriter_Dx9.h"
#include "render/IndexBuffer_Dx9.h"
#include "render/ParameterTypes.h"
#include "render/RefParameter.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Resources/IndexBufferManager_Dx9.h"
#include "render/Resources/ShaderNodes/ShaderRegistration.h"
#include "render/Resources/TextureManager_Dx9.h"
#include "render/RenderTarget_Dx9.h"
#include "render/Resources/VertexBufferManager_Dx9.h"
#include "render/ShaderConstantTable.h"
#include "render/ShaderConstantTableLoader.h"
#include "render/Skinner_Dx9_S32.h"
#include "render/Surface_Dx9.h"
#include "render/TextureFormat.h"
#include "render/Unit.h"
#include "render/Texture.h"
#include "render/Unit_Dx9.h"
#include "render/VertexBuffer_Dx9.h"
#include "render/VertexDescriptor_Dx9.h"
#include "services/serialization/TypeLibrary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace Render {

namespace {

constexpr std::uint32_t kMaxTextureDetail = 8;
constexpr std::int32_t kWindowOrigin = 100;
// A four-character code passed to Direct3D in the place of a format. It names no pixel layout;
// setup uses it to ask the driver about instancing and to switch it on.
constexpr D3DFORMAT kInstancingFourCC = MAKEFOURCC('I', 'N', 'S', 'T');
constexpr DWORD kWindowedStyle = WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW;
constexpr DWORD kFullscreenStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr float kHugeFloat = 3.40282e38f;
constexpr const char16_t* kDeviceProperty = u"Device";

// The constructor copies these by position into m_defaultParameterNames, so their order has to
// match the indices used to read that array.
constexpr const char* kDefaultParameterTexts[Device_Dx9::DefaultParameterCount] = {
    "!VertexShader!", "!VertexInstanceShader!", "!PixelShader!",     "!BlendState!",
    "!RasterState!",  "!SamplerState!",         "!DepthStencilState!",
};

// Process-wide state of the Direct3D 9 devices.
std::int32_t g_liveDevices = 0;
std::unique_ptr<FrameBuilder_Dx9> g_frameBuilder;
// The loaders receive plain pointers to these tables, so a table has to outlive the loaders that
// fill it. shutdown keeps that order.
std::unique_ptr<ShaderConstantTable> g_vertexConstants;
std::unique_ptr<ShaderConstantTable> g_pixelConstants;

D3DDEVTYPE deviceTypeOfRow(std::uint32_t row)
{
    // The position in the table is the value of DeviceTypeRow. Direct3D numbers its device types
    // differently (its hardware type is 1, not 0), so a row cannot simply be cast.
    constexpr D3DDEVTYPE kTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF, D3DDEVTYPE_NULLREF};
    // A row past the table is read as the hardware device.
    return row < std::size(kTypes) ? kTypes[row] : D3DDEVTYPE_HAL;
}

UINT presentationInterval(const DisplayMode& mode)
{
    // With the flag, Present waits for the vertical retrace; without it, a frame is shown at once
    // and may tear.
    return (mode.flags & DisplayMode::kFlagVerticalSync) != 0 ? D3DPRESENT_INTERVAL_ONE
                                                              : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// Usage and pool of a buffer made in memory: dynamic buffers live in the default pool with
// dynamic write-only usage; the others are managed, write-only unless readable.
void bufferUsageAndPool(std::uint32_t flags, DWORD& usage, D3DPOOL& pool)
{
    constexpr std::uint32_t kDynamic = 0x1;
    constexpr std::uint32_t kReadable = 0x2;
    // Dynamic wins over readable: flags 0x3 give the same write-only buffer as 0x1. The pool
    // matters on a device loss, because default-pool buffers must be released before a reset while
    // Direct3D restores managed ones itself.
    if ((flags & kDynamic) != 0) {
        usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
        pool = D3DPOOL_DEFAULT;
        return;
    }
    usage = (flags & kReadable) == 0 ? D3DUSAGE_WRITEONLY : 0;
    pool = D3DPOOL_MANAGED;
}

// The attribute lets the compiler check the arguments against the format; 2 and 3 are the
// positions of the format and of the first variable argument.
void appendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& text, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length > 0) {
        // vsnprintf returns the length the whole text would have had. A line of 300 characters
        // reports 300 although the buffer holds 255 and the terminator, so the smaller number is
        // appended. A negative result means a formatting error and adds nothing.
        text.append(line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(line) - 1));
    }
}

// Adds a reference parameter holding the manager's default to the set; nothing without one.
template <class P>
void addDefaultParameter(StateSet* set, const char* name, const DeviceDataManagerBase* manager, Device* owner)
{
    // The default state set is optional and callers pass its pointer on unchecked.
    if (set == nullptr) {
        return;
    }
    // The set takes its own reference in add, so the local one may end with this block. As add
    // replaces by name, a repeated setup swaps the old default for the new one.
    if (const Core::RefPtr<P> parameter = P::ofDefault(name, manager, owner)) {
        set->add(parameter.get());
    }
}

// The managers' resources for a path hash, without their load started; none before the
// managers exist or without the file.
Core::ReferencedObject* createVertexBufferResource(Device* device, std::uint32_t id)
{
    VertexBufferManager_Dx9* manager = static_cast<Device_Dx9*>(device)->vertexBufferManager();
    // release hands the counted reference to the caller, who must take it over; dropping it here
    // would leave the caller with an uncounted pointer.
    return manager != nullptr ? manager->getResource(id).release() : nullptr;
}

Core::ReferencedObject* createIndexBufferResource(Device* device, std::uint32_t id)
{
    IndexBufferManager_Dx9* manager = static_cast<Device_Dx9*>(device)->indexBufferManager();
    return manager != nullptr ? manager->getResource(id).release() : nullptr;
}

// The manager's resource of the path hash, without its load started; none before the manager
// exists or without the file.
template <Device_Dx9::DataManager which>
Core::ReferencedObject* createDataResource(Device* device, std::uint32_t id)
{
    // Each manager index gets its own instance of this template, so all of them share the
    // device-and-id signature of a creator and the index need not be passed at run time.
    DeviceDataManagerBase* manager = static_cast<Device_Dx9*>(device)->dataManager(which);
    return manager != nullptr ? manager->getResource(id).release() : nullptr;
}

// The texture of the path hash, or the invalid texture when there is no such file.
Core::ReferencedObject* createTextureResource(Device* device, std::uint32_t id)
{
    TextureManager_Dx9* manager = static_cast<Device_Dx9*>(device)->textureManager();
    return manager != nullptr ? manager->getTexture(id).release() : nullptr;
}

} // namespace

template <class Manager>
void Device_Dx9::makeDataManager(DataManager which, const DeviceSettings::ManagerSettings& settings)
{
    // The temporary reference lives until the end of the statement, so the slot has counted the
    // manager before it goes. The same assignment lets go of a manager left by an earlier setup.
    m_dataManagers[which] = Core::makeRef<Manager>(this, settings.defaultPathHash).get();
    m_dataManagers[which]->setBudget(settings.budget);
}

Device_Dx9::Device_Dx9()
    : m_resetDelegate(Core::makeRef<DeviceDelegate>())
    , m_lostDelegate(Core::makeRef<DeviceDelegate>())
    , m_activatedDelegate(Core::makeRef<DeviceDelegate>())
    , m_deactivatedDelegate(Core::makeRef<DeviceDelegate>())
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    // State sets compare names by identity, so a look-up finds these parameters only with the
    // interned pointer. Without a string database the literal itself serves as the name.
    for (std::size_t i = 0; i < DefaultParameterCount; ++i) {
        m_defaultParameterNames[i] = strings != nullptr ? strings->intern(kDefaultParameterTexts[i])
                                                        : kDefaultParameterTexts[i];
    }

    // The creators that ask a manager fetch it from the device at the time of the call, so they
    // can be registered here although setup has not yet made the managers.
    registerCreator(Unit::kTypeName, &Unit_Dx9::create);
    registerCreator(VertexBuffer::kTypeName, &createVertexBufferResource);
    registerCreator(IndexBuffer::kTypeName, &createIndexBufferResource);
    registerCreator(Texture::kTypeName, &createTextureResource);
    registerCreator(VertexDescriptor::kTypeName, &VertexDescriptor_Dx9::createObject);
    registerCreator(RenderTarget::kTypeName, &RenderTarget_Dx9::createObject);
    registerCreator(Skinner::kTypeName, &Skinner_Dx9_S32::createObject);
    registerCreator(Surface::kTypeName, &Surface_Dx9::createObject);
    registerCreator(Mesh::kTypeName, &Mesh_Dx9::create);
    registerCreator(Context::kTypeName, &Context_Dx9::create);
    registerCreator(Batch::kTypeName, &Batch_Dx9::create);
    registerCreator(VertexShader::kTypeName, &createDataResource<VertexShaderManager>);
    registerCreator(PixelShader::kTypeName, &createDataResource<PixelShaderManager>);
    registerCreator(PipelineState<BlendData>::kTypeName, &createDataResource<BlendStateManager>);
    registerCreator(PipelineState<SamplerData>::kTypeName, &createDataResource<SamplerStateManager>);
    registerCreator(PipelineState<DepthStencilData>::kTypeName, &createDataResource<DepthStencilStateManager>);
    registerCreator(PipelineState<RasterData>::kTypeName, &createDataResource<RasterStateManager>);
    registerTypes();

    // The test sees the count before it is raised, so only the step from 0 to 1 makes a builder.
    // The destructor drops it on the step back to 0.
    if (g_liveDevices++ == 0) {
        g_frameBuilder = std::make_unique<FrameBuilder_Dx9>();
    }
    // Shared by the live devices: each one's loaders fill them, and they go with the last one.
    if (!g_vertexConstants) {
        g_vertexConstants = std::make_unique<ShaderConstantTable>();
        g_pixelConstants = std::make_unique<ShaderConstantTable>();
    }
    m_vertexConstantLoader =
        Core::makeRef<ShaderConstantTableLoader>(Core::hashString(0, "/vs.sct"), g_vertexConstants.get());
    m_pixelConstantLoader =
        Core::makeRef<ShaderConstantTableLoader>(Core::hashString(0, "/ps.sct"), g_pixelConstants.get(),
                                                 ShaderConstantTable::kPixelRegisterCount);
}

Device_Dx9::~Device_Dx9()
{
    // This comes first because it still works on the window and the managers. The font, the
    // surfaces and the managers are then let go before the device, and the device before the
    // interface that created it.
    shutdown();
    safeRelease(m_font);
    m_resetDelegate.reset();
    m_lostDelegate.reset();
    m_activatedDelegate.reset();
    m_deactivatedDelegate.reset();
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    m_cursor.reset();
    m_captureWriter.reset();
    m_textureManager.reset();
    m_vertexBufferManager.reset();
    m_indexBufferManager.reset();
    for (auto& manager : m_dataManagers) {
        manager.reset();
    }
    safeRelease(m_device);
    safeRelease(m_d3d);
    // The count is lowered only now, since shutdown above compares it with 1 to recognise the last
    // live device.
    if (--g_liveDevices == 0) {
        g_frameBuilder.reset();
    }
}

FrameBuilder_Dx9* Device_Dx9::frameBuilder() { return g_frameBuilder.get(); }

ShaderConstantTable* Device_Dx9::vertexConstantTable() { return g_vertexConstants.get(); }

ShaderConstantTable* Device_Dx9::pixelConstantTable() { return g_pixelConstants.get(); }

namespace {
// Counts for the whole process; neither a new device nor a reset sets it back.
std::uint32_t g_shaderRebuilds = 0;
} // namespace

std::uint32_t Device_Dx9::shaderRebuildCount() { return g_shaderRebuilds; }

void Device_Dx9::countShaderRebuild() { ++g_shaderRebuilds; }

void Device_Dx9::registerTypes()
{
    CommandBuffer_Dx9::registerType();
    registerParameterTypes();
}

void Device_Dx9::registerMeshType() { Mesh_Dx9::registerType(); }

void Device_Dx9::registerParameterTypes()
{
    if (Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance()) {
        // The qualified name picks the function of the namespace. Unqualified, it would find this
        // member function, which takes no library.
        Render::registerParameterTypes(*library);
    }
    registerMeshType();
}

void Device_Dx9::addDefaultPipelineParameters()
{
    // Five of the default names get a parameter here; the instanced vertex shader and the sampler
    // state have a name but no entry made by this method.
    StateSet* set = m_defaultStateSet.get();
    // Inside this class the bare name is the index into the default names, so Render:: is needed
    // to reach the parameter class of the same name.
    addDefaultParameter<Render::VertexShaderParameter>(set, m_defaultParameterNames[VertexShaderParameter],
                                                       dataManager(VertexShaderManager), this);
    addDefaultParameter<Render::PixelShaderParameter>(set, m_defaultParameterNames[PixelShaderParameter],
                                                      dataManager(PixelShaderManager), this);
    addDefaultParameter<Render::BlendStateParameter>(set, m_defaultParameterNames[BlendStateParameter],
                                                     dataManager(BlendStateManager), this);
    addDefaultParameter<Render::RasterStateParameter>(set, m_defaultParameterNames[RasterStateParameter],
                                                      dataManager(RasterStateManager), this);
    addDefaultParameter<Render::DepthStencilStateParameter>(set, m_defaultParameterNames[DepthStencilStateParameter],
                                                            dataManager(DepthStencilStateManager), this);
}

void Device_Dx9::setup(const DeviceSettings* settings)
{
    HWND window = nullptr;
    if (settings == nullptr) {
        settings = &DeviceSettings::defaults();
    } else {
        window = settings->window;
    }
    if (window == nullptr) {
        // Both missing settings and settings with a null window end up here.
        window = GetDesktopWindow();
    }

    // The base class takes the settings first, because m_windowedMode is read from here on.
    Device::setup(settings);
    // Direct3D demands a refresh rate of 0 for a windowed device, and displayModeSwitch later
    // copies the rate from this mode.
    m_windowedMode.refreshRate = 0;

    // The rectangle describes the client area, and AdjustWindowRect grows it by the borders of the
    // window's style. A 1280x720 mode starts as (100, 100) to (1380, 820); the outer size is what
    // SetWindowPos needs.
    RECT rect{kWindowOrigin, kWindowOrigin, kWindowOrigin + static_cast<std::int32_t>(m_windowedMode.width),
              kWindowOrigin + static_cast<std::int32_t>(m_windowedMode.height)};
    AdjustWindowRect(&rect, GetWindowLongW(window, GWL_STYLE), false);
    m_previousWindowed = 1;
    m_window = window;
    SetWindowPos(window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0);

    // On a repeated setup the earlier interface would otherwise lose its last pointer without
    // being released.
    safeRelease(m_d3d);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);

    D3DDISPLAYMODE desktop;
    m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
    m_desktopMode = {desktop.Width, desktop.Height, TextureFormat::rowOf(desktop.Format), 0,
                     static_cast<std::uint16_t>(desktop.RefreshRate)};

    m_presentParameters = D3DPRESENT_PARAMETERS{};
    m_presentParameters.BackBufferWidth = m_windowedMode.width;
    m_presentParameters.BackBufferHeight = m_windowedMode.height;
    // For a windowed device Direct3D reads the unknown format as the current format of the
    // desktop.
    m_presentParameters.BackBufferFormat = D3DFMT_UNKNOWN;
    // With this swap effect the back buffer's contents are undefined after Present, so a frame
    // cannot build on the one before it.
    m_presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_presentParameters.hDeviceWindow = window;
    m_presentParameters.Windowed = settings->fullscreen == 0 ? 1 : 0;
    // Direct3D makes the depth-stencil surface together with the device and again on a reset. That
    // is the surface fetched here and in onDeviceReset.
    m_presentParameters.EnableAutoDepthStencil = 1;
    m_presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    m_presentParameters.PresentationInterval = presentationInterval(m_windowedMode);

    ShowWindow(window, SW_SHOWNORMAL);

    // These two device types get software vertex processing whatever flags the settings carry, as
    // the default flags ask for hardware processing on a pure device. The Software row is not
    // among them and keeps the caller's flags.
    const bool softwareOnly =
        settings->deviceType == DeviceSettings::Reference || settings->deviceType == DeviceSettings::NullReference;
    const DWORD behaviour = softwareOnly ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : settings->behaviourFlags;
    safeRelease(m_device);
    // Direct3D may write the back buffer size it settled on into m_presentParameters. The same
    // record is passed to Reset later.
    const HRESULT created = m_d3d->CreateDevice(D3DADAPTER_DEFAULT, deviceTypeOfRow(settings->deviceType), window,
                                                behaviour, &m_presentParameters, &m_device);
    if (m_device == nullptr || FAILED(created)) {
        Core::raiseError(kErrorCode, kSourceFile, __LINE__, "Render::Device_Dx9::setup",
                         "Could not create DirectX-Device! Please check your DirectX-installation and install the "
                         "latest driver for your Graphikcard.");
    }
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    // Both calls add a reference to the surface they return. The surfaces are kept so that
    // executeFrame can bind them again after a replay, and they must be released before a reset.
    m_device->GetRenderTarget(0, &m_backBuffer);
    m_device->GetDepthStencilSurface(&m_depthStencil);

    D3DCAPS9 caps;
    m_device->GetDeviceCaps(&caps);
    // Shader model 3 includes instancing. Below it, some drivers offer instancing all the same and
    // show this by accepting the special format code, so the driver is asked.
    if (caps.VertexShaderVersion < D3DVS_VERSION(3, 0)) {
        m_instancing = SUCCEEDED(m_d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                                          D3DRTYPE_SURFACE, kInstancingFourCC));
        if (m_instancing) {
            // Switches the driver's instancing on.
            m_device->SetRenderState(D3DRS_POINTSIZE, kInstancingFourCC);
        }
    } else {
        m_instancing = true;
    }

    // The window keeps a plain pointer to this device, so shutdown has to remove the property
    // before the device goes.
    SetPropW(window, kDeviceProperty, this);
    m_device->SetFVF(0);
    // endFrame and present draw only in this state.
    m_state = Usable;

    safeRelease(m_font);
    // Only the statistics overlay uses this font, and present skips the overlay when there is
    // none.
    D3DXCreateFontW(m_device, 14, 8, 0, 0, 0, 0, 7, 0, 0, u"Arial", &m_font);

    // Each manager gets its budget right after it is made (a lower budget trims it first).
    if (m_textureManager) {
        m_textureManager->releaseDefaults(); // they hold their manager
    }
    m_textureManager = Core::makeRef<TextureManager_Dx9>(this);
    m_textureManager->setBudget(settings->textureBudget);
    m_textureManager->initialize(settings->fallbackTexture, settings->streamingTexture);
    m_vertexBufferManager = Core::makeRef<VertexBufferManager_Dx9>(this);
    m_vertexBufferManager->setBudget(settings->vertexBufferBudget);
    m_vertexBufferManager->connectDevice();
    m_indexBufferManager = Core::makeRef<IndexBufferManager_Dx9>(this);
    m_indexBufferManager->setBudget(settings->indexBufferBudget);
    m_indexBufferManager->connectDevice();
    makeDataManager<VertexShaderDataManager>(VertexShaderManager, settings->vertexShader);
    makeDataManager<PixelShaderDataManager>(PixelShaderManager, settings->pixelShader);
    makeDataManager<BlendStateDataManager>(BlendStateManager, settings->blendState);
    makeDataManager<SamplerStateDataManager>(SamplerStateManager, settings->samplerState);
    makeDataManager<DepthStencilStateDataManager>(DepthStencilStateManager, settings->depthStencilState);
    makeDataManager<RasterStateDataManager>(RasterStateManager, settings->rasterState);

    // This needs the managers made above, since each parameter is built from the default of its
    // manager.
    addDefaultPipelineParameters();
    if (m_stateSetStack && m_defaultStateSet) {
        // The stack is asked from the top down, so a set pushed after this one overrides these
        // defaults name by name.
        m_stateSetStack->push(m_defaultStateSet.get());
    }
}

void Device_Dx9::shutdown()
{
    // The destructor runs this method too, even after an explicit call, so the window and manager
    // pointers are tested before they are used. Passes and buffers let go of their references
    // while the managers still exist.
    m_passes.clear();
    m_commandBuffers.clear();

    if (m_window != nullptr) {
        RemovePropW(m_window, kDeviceProperty);
        m_window = nullptr;
    }

    // Reads waiting for their sources may hold this device: they end here.
    for (Core::ResourceManagerBase* manager : {static_cast<Core::ResourceManagerBase*>(m_textureManager.get()),
                                               static_cast<Core::ResourceManagerBase*>(m_vertexBufferManager.get()),
                                               static_cast<Core::ResourceManagerBase*>(m_indexBufferManager.get())}) {
        if (manager != nullptr) {
            manager->abandonReads();
        }
    }
    for (const auto& manager : m_dataManagers) {
        if (manager) {
            manager->abandonReads();
        }
    }
    if (m_textureManager) {
        // A budget of zero makes the manager trim what it holds; the manager itself stays until
        // the destructor or another setup replaces it. The defaults are released separately
        // because they hold their manager and would keep it alive.
        m_textureManager->setBudget(0);
        m_textureManager->releaseDefaults();
    }
    if (m_vertexBufferManager) {
        m_vertexBufferManager->setBudget(0);
    }
    if (m_indexBufferManager) {
        m_indexBufferManager->setBudget(0);
    }
    for (const auto& manager : m_dataManagers) {
        if (manager) {
            manager->setBudget(0);
            manager->dropDefault();
        }
    }

    // The loaders go before the tables they point to.
    m_vertexConstantLoader.reset();
    m_pixelConstantLoader.reset();
    // Another live device may still use the tables, so they go only when this is the last one. In
    // the destructor's call the count still includes this device, which is why the test is against
    // 1 and not 0.
    if (g_liveDevices == 1) {
        g_vertexConstants.reset();
        g_pixelConstants.reset();
    }

    // The base class ends last, mirroring setup, which starts with it.
    Device::shutdown();
}

void Device_Dx9::beginFrame()
{
    Device::beginFrame();
    // The request is read at the start of the frame so that the writer exists before the frame's
    // command buffers are appended.
    readCaptureRequest();
    // A writer still busy with an earlier capture is kept rather than replaced.
    if (m_captureRequest && !m_captureWriter) {
        m_captureWriter = Core::makeRef<CbWriter_Dx9>(this);
    }
}

void Device_Dx9::readCaptureRequest()
{
    Core::Registry* registry = Core::Registry::instance();
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    if (registry == nullptr || strings == nullptr) {
        return;
    }
    Core::RegistryPage* page = registry->findPage(Core::Registry::kApplicationPage);
    if (page == nullptr) {
        return;
    }
    // One request captures one frame: the value is taken away once read.
    const char* key = strings->intern(kCaptureFrameKey);
    if (page->getInt(key, 0) != 0) {
        m_captureRequest = true;
        page->removeValue(key);
    }
}

void Device_Dx9::submit(Context* context)
{
    if (context != nullptr) {
        // The context is only noted here. Its compilation waits for executeFrame, which uses the
        // entries unchecked, so null must not get in.
        m_passes.emplace_back(context);
    }
}

void Device_Dx9::appendCommandBuffer(CommandBuffer_Dx9* buffer)
{
    if (buffer == nullptr) {
        return;
    }
    // Replay follows the order of these calls.
    m_commandBuffers.emplace_back(buffer);
    if (m_captureWriter) {
        m_captureWriter->add(buffer, "todo");
    }
}

void Device_Dx9::endFrame()
{
    // On a lost device nothing is built or replayed, yet the passes are still dropped below, so
    // they do not pile up until the reset.
    if (m_state == Usable) {
        executeFrame();
    }
    m_passes.clear();
    if (m_captureWriter) {
        // Left set, the flag would make beginFrame start a new capture as soon as this writer is
        // gone.
        m_captureRequest = false;
        // One step is written per frame, and the writer stays for as long as writeStep returns
        // true. A capture can thus spread over several frames, whose appended buffers also reach
        // the writer.
        if (!m_captureWriter->writeStep()) {
            m_captureWriter.reset();
        }
    }
}

void Device_Dx9::executeFrame()
{
    // The totals belong to one frame. The counters of the builder and of each replayed buffer are
    // added slot by slot, so they must all use the same order.
    m_frameStatistics.fill(0);
    const bool timing = (m_statisticsFlags & Timing) != 0;
    const std::uint64_t start = timing ? clockTicks() : 0;

    // Listeners run before the passes are compiled, so a context submitted from here still belongs
    // to this frame.
    m_frameDelegate->invoke(this);

    if (FrameBuilder_Dx9* builder = frameBuilder()) {
        // The builder sees the whole list of passes before the first of them is compiled.
        builder->prepare(m_passes, this);
        for (const auto& pass : m_passes) {
            builder->compilePass(pass.get());
        }
        const auto& counters = builder->counters();
        for (std::size_t i = 0; i < m_frameStatistics.size(); ++i) {
            m_frameStatistics[i] += counters[i];
        }
    }

    m_device->BeginScene();
    std::uint64_t scene = 0;
    IDirect3DQuery9* query = nullptr;
    if (timing) {
        scene = clockTicks();
        // The query counts the pixels that pass the depth test, and its answer also tells when the
        // graphics processor is done. If it cannot be made, the frame goes on and its GPU time and
        // pixel count are reported as 0.
        if (FAILED(m_device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query))) {
            query = nullptr;
        }
        if (query != nullptr) {
            query->Issue(D3DISSUE_BEGIN);
        }
    }

    // Buffers appended while replaying wait for the next frame.
    const std::vector<Core::RefPtr<CommandBuffer_Dx9>> buffers = std::move(m_commandBuffers);
    // The standard leaves the contents of a moved-from vector open, so it is emptied before a
    // replay can append to it.
    m_commandBuffers.clear();
    for (const auto& buffer : buffers) {
        buffer->replay(m_device, m_backBuffer, m_depthStencil);
        const auto& counters = buffer->counters();
        for (std::size_t i = 0; i < m_frameStatistics.size(); ++i) {
            m_frameStatistics[i] += counters[i];
        }
    }

    if (timing) {
        DWORD pixels = 0;
        const bool queried = query != nullptr;
        if (queried) {
            query->Issue(D3DISSUE_END);
            // GetData returns S_FALSE while the answer is outstanding, and the flush flag sends
            // off queued commands so that the answer can arrive. Other results, errors included,
            // end the loop. The processor waits here, but only while the Timing statistics are on.
            while (query->GetData(&pixels, sizeof(pixels), D3DGETDATA_FLUSH) == S_FALSE) {
            }
            safeRelease(query);
        }
        const std::uint64_t end = clockTicks();
        // A counter slower than 1000 ticks a second would divide by zero.
        const std::uint64_t ticksPerMs = std::max<std::uint64_t>(clockFrequency() / 1000, 1);
        // CPU time runs from before the frame delegate to the start of the scene; GPU time runs
        // from there until the query has answered, so it includes the replay. Fractions are cut
        // off: at 10,000,000 ticks a second, 25,000 ticks are 25,000 / 10,000 = 2 ms.
        m_renderCpuMs = static_cast<std::uint32_t>((scene - start) / ticksPerMs);
        m_renderGpuMs = queried ? static_cast<std::uint32_t>((end - scene) / ticksPerMs) : 0;
        m_pixelCount = queried ? pixels : 0;
    }

    // A replay may leave other targets bound. The overlay and the next frame start from the
    // default surfaces, with targets 1 to 3 unbound; target 0 cannot be unbound in Direct3D 9, so
    // it gets the back buffer.
    m_device->SetRenderTarget(0, m_backBuffer);
    m_device->SetRenderTarget(1, nullptr);
    m_device->SetRenderTarget(2, nullptr);
    m_device->SetRenderTarget(3, nullptr);
    m_device->SetDepthStencilSurface(m_depthStencil);
    m_device->EndScene();
}

void Device_Dx9::present()
{
    if (m_device == nullptr) {
        return;
    }
    // Each call either shows a frame or, on a lost device, makes one attempt to recover. Recovery
    // therefore needs present to be called again and again.
    if (m_state == Usable) {
        if (m_statisticsFlags != 0 && m_font != nullptr) {
            drawStatistics();
        }
        const HRESULT result = m_device->Present(nullptr, nullptr, nullptr, nullptr);
        // Only this result starts the recovery. After other failures the error is printed and the
        // device stays Usable.
        if (result == D3DERR_DEVICELOST) {
            onDeviceLost();
        } else if (FAILED(result)) {
            std::printf("Device Error: %08X\n", static_cast<unsigned>(result));
            std::fflush(stdout);
        }
        return;
    }
    if (m_state == Lost) {
        const HRESULT level = m_device->TestCooperativeLevel();
        // A device that cannot be reset yet fails this test and waits for the next call. Success
        // counts as well, because displayModeSwitch marks a working device lost to have its new
        // parameters applied by a reset.
        if ((level == D3DERR_DEVICENOTRESET || SUCCEEDED(level)) && resetDevice()) {
            onDeviceReset();
        }
    }
}

void Device_Dx9::drawStatistics()
{
    // The scene of executeFrame has already ended, so the overlay needs one of its own.
    m_device->BeginScene();
    const DisplayMode& mode = isWindowed() ? m_windowedMode : m_fullscreenMode;
    RECT rect{20, 20, static_cast<std::int32_t>(mode.width), static_cast<std::int32_t>(mode.height)};

    const std::uint64_t now = clockTicks();
    // The first overlay has nothing to measure against and prints 0.000. Later ones print the
    // seconds since the overlay before: 160,000 ticks at 10,000,000 a second give 0.016.
    if (!m_overlayClockStarted) {
        m_overlayClockStarted = true;
        m_overlayTicks = now;
        m_overlayFrequency = clockFrequency();
    }
    const double frameTime = m_overlayFrequency != 0 ? static_cast<double>(now - m_overlayTicks) /
                                                           static_cast<double>(m_overlayFrequency)
                                                     : 0.0;
    m_overlayTicks = now;

    std::string text;
    if ((m_statisticsFlags & FrameTime) != 0) {
        appendFormat(text, "Frametime: %.3f\n", frameTime);
    }
    if ((m_statisticsFlags & Timing) != 0) {
        appendFormat(text, "RenderCpu:%3ums\nRenderGpu:%3ums\nPixelCount: %u\n", m_renderCpuMs, m_renderGpuMs,
                     m_pixelCount);
    }
    if ((m_statisticsFlags & Counters) != 0) {
        for (std::size_t i = 0; i < m_frameStatistics.size(); ++i) {
            appendFormat(text, "%s: %u\n", CommandBuffer_Dx9::counterName(i), m_frameStatistics[i]);
        }
    }
    if ((m_statisticsFlags & DebugText) != 0) {
        text += m_debugText;
    }

    // The text must not be rejected by depth values of the scene or by an alpha test left switched
    // on.
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_font->DrawTextA(nullptr, text.c_str(), static_cast<std::int32_t>(text.size()), &rect, 0, 0xFFFFFFFFu);
    m_device->EndScene();
}

void Device_Dx9::onDeviceLost()
{
    // Both present and displayModeSwitch come here. Only the change from Usable to Lost does the
    // work, so listeners and managers hear of a loss once.
    if (m_state != Usable) {
        return;
    }
    m_state = Lost;
    // Direct3D refuses a reset while default-pool resources or references to the device's own
    // surfaces are held. These two go here, the delegate gives listeners the chance to release
    // theirs, and the font is told below.
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    m_lostDelegate->invoke(this);
    for (const auto& manager : m_dataManagers) {
        if (manager) {
            manager->suspendUpdates();
        }
    }
    if (m_font != nullptr) {
        m_font->OnLostDevice();
    }
}

void Device_Dx9::onDeviceReset()
{
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    // The reset has made new surfaces, and these calls take the references that the loss gave up.
    m_device->GetRenderTarget(0, &m_backBuffer);
    m_device->GetDepthStencilSurface(&m_depthStencil);
    // The state changes before the delegate runs, so listeners find a usable device with its
    // surfaces fetched. The managers resume their updates after the listeners.
    m_state = Usable;
    m_resetDelegate->invoke(this);
    for (const auto& manager : m_dataManagers) {
        if (manager) {
            manager->resumeUpdates();
        }
    }
    if (m_font != nullptr) {
        m_font->OnResetDevice();
    }
    if (m_cursor) {
        // The surface and hot spot kept by setCursor are handed to the device again after the
        // reset.
        setCursor(m_cursorHotX, m_cursorHotY, m_cursor.get());
    }
}

// Applies m_presentParameters and fits the window to them. Windowed mode resets the device first
// and then restyles the window if needed; full screen restyles the window first and resets
// afterwards. The result tells whether the reset succeeded, and on false present tries again in a
// later call.
bool Device_Dx9::resetDevice()
{
    const bool windowed = isWindowed();
    const DisplayMode& mode = windowed ? m_windowedMode : m_fullscreenMode;
    bool resize = false;
    if (windowed) {
        RECT client;
        GetClientRect(m_window, &client);
        // The client area is compared with the mode because the window may have another size, for
        // example 1920x1080 after full screen when the windowed mode is 1280x720.
        resize = static_cast<std::uint32_t>(client.right - client.left) != mode.width ||
                 static_cast<std::uint32_t>(client.bottom - client.top) != mode.height;
    }

    HRESULT result = E_FAIL;
    if (windowed) {
        result = m_device->Reset(&m_presentParameters);
        // A device that was windowed before and whose client area fits needs no change to its
        // window.
        if (m_previousWindowed != 0 && !resize) {
            return SUCCEEDED(result);
        }
    }

    const DWORD exStyle = windowed ? 0 : WS_EX_TOPMOST;
    const DWORD style = windowed ? kWindowedStyle : kFullscreenStyle;
    RECT rect{0, 0, static_cast<std::int32_t>(mode.width), static_cast<std::int32_t>(mode.height)};
    AdjustWindowRect(&rect, style, false);
    SetWindowLongW(m_window, GWL_EXSTYLE, exStyle);
    SetWindowLongW(m_window, GWL_STYLE, style);
    // Size and position are left alone; the call sets the stacking order and makes the new styles
    // take effect, since a changed style does not reach the window's frame until SWP_FRAMECHANGED
    // is sent.
    SetWindowPos(m_window, windowed ? HWND_NOTOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
    ShowWindow(m_window, SW_RESTORE);
    // The window is moved to the corner and resized only on the change into full screen or when
    // the windowed client area did not fit.
    if ((!windowed && m_previousWindowed != 0) || (windowed && resize)) {
        MoveWindow(m_window, 0, 0, rect.right - rect.left, rect.bottom - rect.top, true);
    }
    UpdateWindow(GetDesktopWindow());

    if (!windowed) {
        // The device is asked again after the window changes. If it is still lost, the attempt
        // ends here with the full-screen parameters kept for the next one.
        const HRESULT level = m_device->TestCooperativeLevel();
        if (level != D3DERR_DEVICENOTRESET && FAILED(level)) {
            return false;
        }
        result = m_device->Reset(&m_presentParameters);
        if (FAILED(result)) {
            // The next attempt resets into the windowed mode.
            displayModeSwitch(false);
        }
    }
    return SUCCEEDED(result);
}

void Device_Dx9::displayModeSwitch(bool fullscreen)
{
    const DisplayMode& mode = fullscreen ? m_fullscreenMode : m_windowedMode;
    // This is saved before Windowed is overwritten, because resetDevice compares the two to see
    // whether the window changes its kind.
    m_previousWindowed = m_presentParameters.Windowed;

    m_presentParameters.BackBufferFormat = TextureFormat::createFormat(mode.format);
    m_presentParameters.Windowed = fullscreen ? 0 : 1;
    m_presentParameters.FullScreen_RefreshRateInHz = mode.refreshRate;
    m_presentParameters.BackBufferWidth = mode.width;
    m_presentParameters.BackBufferHeight = mode.height;
    m_presentParameters.PresentationInterval = presentationInterval(mode);
    // Windowed presentation takes no refresh rate and follows the desktop's format, so both values
    // copied from the mode are replaced.
    if (!fullscreen) {
        m_presentParameters.FullScreen_RefreshRateInHz = 0;
        m_presentParameters.BackBufferFormat = D3DFMT_UNKNOWN;
    }

    Core::raiseReport(kErrorCode, kSourceFile, __LINE__, "Render::Device_Dx9::displayModeSwitch",
                      "Got displaymode switch( %dx%d@%d %s)", static_cast<int>(mode.width),
                      static_cast<int>(mode.height), static_cast<int>(mode.refreshRate),
                      fullscreen ? "fullscreen" : "windowed");

    // The switch itself is left to present, which resets a lost device with the parameters just
    // written. If the device is already lost, as when resetDevice falls back to windowed mode,
    // only the parameters change.
    onDeviceLost();
}

void Device_Dx9::enumerateDisplayModes(std::uint32_t formatRow, std::vector<DisplayMode>& list) const
{
    list.clear();
    if (m_d3d == nullptr) {
        return;
    }
    const D3DFORMAT format = TextureFormat::createFormat(formatRow);
    const UINT count = m_d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        // A mode whose query fails is left out, so the list may be shorter than the count.
        if (SUCCEEDED(m_d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode))) {
            list.push_back({mode.Width, mode.Height, formatRow, 0, static_cast<std::uint16_t>(mode.RefreshRate)});
        }
    }
}

void Device_Dx9::getCaps(DeviceCaps* caps) const
{
    *caps = DeviceCaps{};
    D3DCAPS9 adapter;
    if (m_device != nullptr) {
        m_device->GetDeviceCaps(&adapter);
    }
    caps->flags = 3;
    // Above 65,535 primitives in a call, the level depends on the vertex shader version, whose low
    // 16 bits hold the major and minor number: 0x0300 (3.0) gives 2, any other version 1. At or
    // below that limit the level keeps its default.
    if (adapter.MaxPrimitiveCount > 0xFFFF) {
        caps->shaderLevel = (adapter.VertexShaderVersion & 0xFFFF) == 0x0300 ? 2 : 1;
    }
    caps->maxTextureWidth = adapter.MaxTextureWidth;
    caps->reserved = 1;
    caps->instancing = m_instancing ? 1 : 0;
}

bool Device_Dx9::isFormatSupported(std::uint32_t formatRow, bool asTexture, bool asTarget) const
{
    if (m_d3d == nullptr) {
        return false;
    }
    // Usage 0 asks for plain use. A target is tested as depth-stencil or as render target,
    // depending on the format row. The answer holds for the hardware device on an X8R8G8B8
    // display.
    DWORD usage = 0;
    if (asTarget) {
        usage = TextureFormat::isDepth(formatRow) ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
    }
    const D3DRESOURCETYPE type = asTexture ? D3DRTYPE_TEXTURE : D3DRTYPE_SURFACE;
    return SUCCEEDED(m_d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type,
                                              TextureFormat::createFormat(formatRow)));
}

void Device_Dx9::setTextureDetail(std::uint32_t level)
{
    // Level 12 becomes 8. The limit is applied before the comparison, so asking for 12 when 8 is
    // set counts as no change.
    level = std::min(level, kMaxTextureDetail);
    if (level != m_textureDetail) {
        m_textureDetail = level;
        if (m_textureManager) {
            m_textureManager->setDetail(level);
        }
    }
    if (m_device != nullptr) {
        // Managed resources leave video memory on every call, even when the level stays the same.
        // Direct3D uploads them again from its system copies when they are next used.
        m_device->EvictManagedResources();
    }
}

void Device_Dx9::showCursor(bool show)
{
    if (m_device != nullptr) {
        m_device->ShowCursor(show ? 1 : 0);
    }
}

void Device_Dx9::setCursor(std::int32_t hotX, std::int32_t hotY, Surface* surface)
{
    // Null does not remove the cursor; the one set before stays.
    if (surface == nullptr) {
        return;
    }
    m_cursor = surface;
    m_cursorHotX = hotX;
    m_cursorHotY = hotY;
    if (m_device != nullptr) {
        // The cast is unchecked, so the surface has to be a Surface_Dx9.
        m_device->SetCursorProperties(static_cast<UINT>(hotX), static_cast<UINT>(hotY),
                                      static_cast<Surface_Dx9*>(surface)->surface());
    }
}

void Device_Dx9::onDeactivate() { m_deactivatedDelegate->invoke(this); }

void Device_Dx9::onActivate() { m_activatedDelegate->invoke(this); }

Device_Dx9::VertexBufferDescription Device_Dx9::describeVertexBuffer(const std::vector<std::uint16_t>& channels,
                                                                     std::uint32_t vertexCount, std::uint32_t flags)
{
    VertexBufferDescription made{};
    // The low byte of a channel is its declaration type. The sizes are summed without padding:
    // three floats (12 bytes) and two floats (8 bytes) give a stride of 20, and 1,000 such
    // vertices a buffer of 20,000 bytes.
    for (const std::uint16_t channel : channels) {
        made.stride += d3dDeclTypeSize(channel & 0xFFu);
    }
    made.description.Format = D3DFMT_UNKNOWN;
    made.description.Type = D3DRTYPE_VERTEXBUFFER;
    made.description.FVF = 0;
    bufferUsageAndPool(flags, made.description.Usage, made.description.Pool);
    made.description.Size = vertexCount * made.stride;
    // The bounds start inside out, with the largest value in the first half and the most negative
    // in the second, so the first point merged by minimum and maximum replaces both.
    made.bounds = {kHugeFloat, kHugeFloat, kHugeFloat, kHugeFloat, -kHugeFloat, -kHugeFloat, -kHugeFloat, -kHugeFloat};
    return made;
}

D3DINDEXBUFFER_DESC Device_Dx9::describeIndexBuffer(std::uint32_t indexCount, bool use32Bit, std::uint32_t flags)
{
    D3DINDEXBUFFER_DESC made;
    made.Format = use32Bit ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    made.Type = D3DRTYPE_INDEXBUFFER;
    bufferUsageAndPool(flags, made.Usage, made.Pool);
    // 300 indices take 600 bytes with 16 bits each and 1,200 with 32.
    made.Size = indexCount * (use32Bit ? 4u : 2u);
    return made;
}

Core::RefPtr<VertexBuffer> Device_Dx9::createVertexBuffer(const char* name, const std::vector<std::uint16_t>& channels,
                                                          std::uint32_t vertexCount, std::uint32_t flags)
{
    // The buffer is described first and then written in the archive form, so that it loads like a
    // resource read from a file.
    const VertexBufferDescription made = describeVertexBuffer(channels, vertexCount, flags);
    Core::RefPtr<Core::ReferencedObject> buffer =
        createMemoryBuffer(name, ".vbuf", VertexBuffer_Dx9::archiveForm(made.description, made.bounds, channels, made.stride),
                           VertexBuffer::kTypeName, "Render::Device_Dx9::createVertexBuffer");
    // release and adopt pass one reference along without changing the count. The static cast
    // relies on the type name given above.
    return Core::RefPtr<VertexBuffer>::adopt(static_cast<VertexBuffer*>(buffer.release()));
}

Core::RefPtr<IndexBuffer> Device_Dx9::createIndexBuffer(const char* name, std::uint32_t indexCount, bool use32Bit,
                                                        std::uint32_t flags)
{
    const D3DINDEXBUFFER_DESC description = describeIndexBuffer(indexCount, use32Bit, flags);
    Core::RefPtr<Core::ReferencedObject> buffer =
        createMemoryBuffer(name, ".ibuf", IndexBuffer_Dx9::archiveForm(description), IndexBuffer::kTypeName,
                           "Render::Device_Dx9::createIndexBuffer");
    return Core::RefPtr<IndexBuffer>::adopt(static_cast<IndexBuffer*>(buffer.release()));
}

bool Device_Dx9::registerShaderHandles(Core::FsNode* directory)
{
    ShaderRegistration registration;
    registration.vertexSuffix = ".vsh";
    registration.pixelSuffix = ".psh";
    registration.vertexEntryPoint = "std_VS";
    registration.pixelEntryPoint = "std_PS";
    registration.vertexProfile = "vs_2_0";
    registration.pixelProfile = "ps_2_0";
    registration.compileFlags = kShaderCompileFlags;
    registration.sourceSuffix = ".fx";
    registration.instanced = true;
    // Without a directory the root of the file tree is used; if there is no tree either, null is
    // passed on.
    if (directory == nullptr) {
        const Core::FsRoot* root = Core::FsRoot::instance();
        directory = root != nullptr ? root->root() : nullptr;
    }
    registerShaders(registration, directory);
    return true;
}

// Places the bytes in the in-memory file tree under the name plus suffix, gives the node a path
// hash and asks the creator of the type for the resource with that hash. The last argument is the
// calling method's name, used in the error reports.
Core::RefPtr<Core::ReferencedObject> Device_Dx9::createMemoryBuffer(const char* name, const char* suffix,
                                                                    std::vector<char> form, const char* typeName,
                                                                    const char* function)
{
    auto bytes = Core::RefPtr<Core::ArrayBuffer<char>>::adopt(new Core::ArrayBuffer<char>(std::move(form)));
    // A null name counts as empty, since building a string from a null pointer is undefined.
    const std::string fileName = std::string(name != nullptr ? name : "") + suffix;

    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsMemoryProvider* provider = root != nullptr ? root->memoryProvider() : nullptr;
    // Without the file tree's memory provider no node can be given an id either.
    Core::FsNode::Link node;
    if (provider != nullptr) {
        node = Core::FsMemoryProvider::createNode(bytes.get(), provider, fileName.c_str());
    }
    // The node must be addressable before its path hash is used, because the creator below
    // receives nothing but that hash.
    if (!node || !Core::FsNode::makeAddressable(node.get())) {
        Core::raiseError(kErrorCode, kSourceFile, __LINE__, function, "Out of standalone hashes for nodes!");
    }

    // For buffers this leads to the creators registered in the constructor, which return null as
    // long as setup has not made their managers.
    const auto resource = create(typeName, node->pathHash());
    if (!resource) {
        Core::raiseError(kErrorCode, kSourceFile, __LINE__, function, "Temporary hash not found?! ");
    }
    // The creators return a resource without starting its load, so the load is requested here.
    static_cast<Core::ResourceBase*>(resource.get())->requestLoad();
    return resource;
}

} // namespace Render
