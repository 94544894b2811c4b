/*
 * Holds the part of the renderer's device that needs no graphics interface: object creation by
 * type, keyed instances, the message queue, display modes and context ids. The constructor fills
 * the factory and registers the stored types, setup then makes objects through that factory, and
 * shutdown quiets the material manager before the destructor cuts the converters loose. Until
 * setup has run, the default state set, the state-set stack and the material manager are null.
 * Submit, endFrame and present do nothing here and leave the work to derived devices.
 */
#include "render/Device.h"

#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/TickSource.h"
#include "platform/os/Clock.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceSettings.h"
#include "render/MsgDeviceBegin.h"
#include "render/Resources/Conversions/ConvertMatSource.h"
#include "render/Resources/Conversions/ConvertRenderTarget.h"
#include "render/Resources/Conversions/ConvertStateBlock.h"
#include "render/Resources/Conversions/ConvertTextureShader.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Resources/MeshGenerator.h"
#include "render/Terrain.h"
#include "render/TextureFormat.h"
#include "render/TextureShader.h"
#include "render/Visibility/MeshData.h"

namespace Render {

namespace {

// The material manager's resource of the path hash, without its load started; none before the
// manager exists or without the file.
Core::ReferencedObject* createMaterialResource(Device* device, std::uint32_t id)
{
    DeviceDataManagerBase* manager = device->materialManager();
    // The pointer is taken out of the temporary RefPtr, so the reference is not dropped when that
    // temporary ends.
    return manager != nullptr ? manager->getResource(id).release() : nullptr;
}

} // namespace

Device::Device()
    : m_fullscreenMode{1280, 720, 6, 0, 60}
    , m_windowedMode{1280, 720, 6, 0, 0}
    , m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue()))
    , m_frameDelegate(Core::makeRef<DeviceDelegate>())
{
    // These creators must be in place before setup, which makes its state set and stack through
    // create. Material differs from the rest: its creator asks the material manager by path hash.
    registerCreator(StateSet::kTypeName, &StateSet::create);
    registerCreator(StateSetStack::kTypeName, &StateSetStack::create);
    registerCreator(Material::kTypeName, &createMaterialResource);
    registerCreator(Terrain::kTypeName, &Terrain::create);
    registerCreator(TextureShader::kTypeName, &TextureShader::create);
    registerTypes();
}

Device::~Device()
{
    // Converters are counted and may outlive this device. Those built with a pointer to it must
    // let go here, while the device's members still exist.
    for (const Core::RefPtr<DeviceConverter>& converter : m_deviceConverters) {
        converter->releaseDevice();
    }
}

void Device::registerTypes()
{
    StateSet::registerType();
    MaterialData::registerType();
    Visibility::MeshData::registerType();
}

std::uint64_t Device::clockTicks()
{
    // Chooses its source by the same test as clockFrequency, so ticks divided by frequency give
    // seconds: 3,000,000 ticks at 10,000,000 per second are 0.3 s. The two values belong together
    // only while the installed tick source stays the same.
    const kit::TickSource* clock = kit::TickSource::instance();
    return clock != nullptr ? clock->tickCounter() : os::performanceCounter();
}

std::uint64_t Device::clockFrequency()
{
    const kit::TickSource* clock = kit::TickSource::instance();
    return clock != nullptr ? clock->ticksPerSecond() : os::performanceFrequency();
}

void Device::setup(const DeviceSettings* settings)
{
    if (settings == nullptr) {
        settings = &DeviceSettings::defaults();
    }
    m_fullscreenMode.width = settings->mode.width;
    m_fullscreenMode.height = settings->mode.height;
    m_fullscreenMode.format = settings->mode.format;
    m_fullscreenMode.refreshRate = settings->mode.refreshRate;
    // The windowed mode takes over the refresh rate too, replacing the 0 the constructor gave it.
    m_windowedMode = m_fullscreenMode;

    m_defaultStateSet = create<StateSet>();
    m_stateSetStack = create<StateSetStack>();

    registerConverters();

    // Materials have no default.
    m_materialManager = Core::makeRef<MaterialDataManager>(this, 0).get();
    // From here on createMaterialResource can answer; before this point it returns null.
    m_materialManager->setBudget(kMaterialBudget);

    registerGeneratedMeshFiles();
}

void Device::registerConverters()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsConversionProvider* conversions = root != nullptr ? root->conversionProvider() : nullptr;
    // Without a file tree or provider no converter is made, so m_deviceConverters stays empty and
    // the destructor has nothing to release.
    if (conversions == nullptr) {
        return;
    }
    const auto materials = Core::makeRef<ConvertMatSource>(this);
    const auto textureShaders = Core::makeRef<ConvertTextureShader>(this);
    // Only the two converters that were given this device are kept for the destructor; the
    // state-block and render-target ones never receive it.
    m_deviceConverters.emplace_back(materials.get());
    m_deviceConverters.emplace_back(textureShaders.get());
    Core::FsConversionProvider::addConverter(materials.get(), conversions);
    Core::FsConversionProvider::addConverter(Core::makeRef<ConvertStateBlock>().get(), conversions);
    Core::FsConversionProvider::addConverter(Core::makeRef<ConvertRenderTarget>().get(), conversions);
    Core::FsConversionProvider::addConverter(textureShaders.get(), conversions);
    // The rescan comes last so that it sees all four converters.
    Core::FsConversionProvider::rescan(conversions);
}

void Device::registerGeneratedMeshFiles() { MeshGenerator::registerFiles(); }

void Device::shutdown()
{
    // A device that was never set up has no manager to quiet. The manager is not released here, so
    // materialManager still returns it after shutdown.
    if (m_materialManager) {
        // A material read waiting for its source holds this device: it ends here, and no
        // read finishes into the material manager once the device is gone.
        m_materialManager->abandonReads();
        m_materialManager->setBudget(0);
        m_materialManager->dropDefault();
    }
}

void Device::beginFrame()
{
    // The message carries the clock reading taken here, and posting it before dispatchAll lets it
    // go out within this same call.
    const auto begin = Core::makeRef<MsgDeviceBegin>(clockTicks());
    m_queue->post(*begin);
    m_queue->dispatchAll();
}

void Device::submit(Context*) {}

void Device::endFrame() {}

void Device::present() {}

void Device::setTextureDetail(std::uint32_t) {}

std::uint32_t Device::checkCapability(std::uint32_t code, std::uint32_t, std::uint32_t) const
{
    constexpr std::uint32_t kDepthRow = TextureFormat::kD24S8;
    constexpr std::uint32_t kDf16Row = TextureFormat::kDf16Row;
    constexpr std::uint32_t kNullRow = TextureFormat::kNullRow;
    switch (code) {
    case kCapabilityShadowMaps:
        // Either depth format will do, but it must serve both as texture and as target. A device
        // with DF16 alone answers 1 to codes 9 and 10.
        return isFormatSupported(kDepthRow, true, true) || isFormatSupported(kDf16Row, true, true) ? 1 : 0;
    case kCapabilityDf16Depth:
        return isFormatSupported(kDf16Row, true, true) ? 1 : 0;
    case kCapabilityNullColour:
        // The NULL colour row is asked for as a target only, not as a texture.
        return isFormatSupported(kNullRow, false, true) ? 1 : 0;
    default:
        return 0;
    }
}

// Assigning a null pointer to a std::string is undefined, so null is turned into an empty text
// first.
void Device::setDebugText(const char* text) { m_debugText = text != nullptr ? text : ""; }

void Device::registerInstance(std::uint32_t key, Core::ReferencedObject* object)
{
    if (object == nullptr) {
        removeInstance(key);
        return;
    }
    // The new object is counted before the old one is released, so storing the same object
    // again keeps it alive.
    m_instances[key] = object;
}

Core::ReferencedObject* Device::findInstance(std::uint32_t key) const
{
    // Uses find because operator[] would insert an empty entry for an unknown key.
    const auto it = m_instances.find(key);
    return it != m_instances.end() ? it->second.get() : nullptr;
}

void Device::removeInstance(std::uint32_t key)
{
    const auto it = m_instances.find(key);
    if (it == m_instances.end()) {
        return;
    }
    // Out of the map before the release, which may run code that looks here.
    const Core::RefPtr<Core::ReferencedObject> released = std::move(it->second);
    // The local reference lives until the function returns, so a destructor it triggers runs after
    // the erase and no longer finds the key.
    m_instances.erase(it);
}

std::int32_t Device::allocContextId()
{
    // Ids are reused last in, first out. After 0, 1 and 2 are given out and 0, then 2, come back,
    // the next calls return 2, 0 and 3.
    if (!m_freeContextIds.empty()) {
        const std::int32_t id = m_freeContextIds.back();
        m_freeContextIds.pop_back();
        return id;
    }
    return ++m_lastContextId;
}

// An id must come back once per allocation; pushed twice, it would be given to two holders.
void Device::releaseContextId(std::int32_t id) { m_freeContextIds.push_back(id); }

} // namespace Render
