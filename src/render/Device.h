#pragma once
#include "core/Factory.h"
#include "core/Messaging/Delegate.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/DeviceObjects/StateSetStack.h"
#include "render/DisplayMode.h"
#include "render/IndexBuffer.h"
#include "render/Resources/DeviceDataManager.h"
#include "render/VertexBuffer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Render {

class Context;
class DeviceConverter;
class Surface;
struct DeviceCaps;
struct DeviceSettings;

// The root object of the renderer: the factory every render object is made through, the
// display modes, the instances registered under keys, the device queue and the frame event.
// Everything here is independent of the graphics interface; Device_Dx9 adds the rest.
// Main thread only.
class Device : public Core::ReferencedObject, public Core::Factory<Device, Core::ReferencedObject, std::uint32_t> {
public:
    using DeviceDelegate = Core::Delegate<Device*>;

    // Byte budget of the material manager.
    static constexpr std::uint32_t kMaterialBudget = 0x20000;
    // Capability codes: shadow maps possible (a depth texture to draw into and read), shadow
    // maps through the DF16 depth format, and the colour format row 13 (NULL) as a target.
    static constexpr std::uint32_t kCapabilityShadowMaps = 9;
    static constexpr std::uint32_t kCapabilityDf16Depth = 10;
    static constexpr std::uint32_t kCapabilityNullColour = 13;

    ~Device() override;

    // Flags bit 0: dynamic; bit 1: readable. Channels are 16-bit vertex channel codes.
    virtual Core::RefPtr<VertexBuffer> createVertexBuffer(const char* name, const std::vector<std::uint16_t>& channels,
                                                          std::uint32_t vertexCount, std::uint32_t flags) = 0;
    virtual Core::RefPtr<IndexBuffer> createIndexBuffer(const char* name, std::uint32_t indexCount, bool use32Bit,
                                                        std::uint32_t flags) = 0;
    // Stores the modes and creates the default state set, the state-set stack, the file
    // converters and the material manager. Without settings the defaults serve.
    virtual void setup(const DeviceSettings* settings);
    virtual void shutdown();
    // Posts the frame's begin message on the device queue and dispatches the queue.
    virtual void beginFrame();
    virtual void submit(Context* context);
    virtual void endFrame();
    virtual void present();
    virtual bool resetDevice() = 0;
    virtual bool isLost() const = 0;
    // Bits: 1 frame time, 2 counters, 4 timing and pixel count, 8 debug text.
    virtual void setStatisticsFlags(std::uint32_t flags) = 0;
    virtual void setTextureDetail(std::uint32_t level);
    virtual StateSet* getDefaultStateSet() const { return m_defaultStateSet.get(); }
    virtual DisplayMode getDesktopMode() const = 0;
    // Replaces the list's contents with the adapter's modes in the format row.
    virtual void enumerateDisplayModes(std::uint32_t formatRow, std::vector<DisplayMode>& list) const = 0;
    virtual void getCaps(DeviceCaps* caps) const = 0;
    virtual DisplayMode getFullscreenMode() const { return m_fullscreenMode; }
    virtual void setFullscreenMode(const DisplayMode& mode) { m_fullscreenMode = mode; }
    virtual DisplayMode getWindowedMode() const { return m_windowedMode; }
    virtual void setWindowedMode(const DisplayMode& mode) { m_windowedMode = mode; }
    virtual void displayModeSwitch(bool fullscreen) = 0;
    virtual bool isWindowed() const = 0;
    virtual bool isFormatSupported(std::uint32_t formatRow, bool asTexture, bool asTarget) const = 0;
    // Non-zero when the device can do what the code asks: kCapabilityShadowMaps,
    // kCapabilityDf16Depth or kCapabilityNullColour. Other codes answer 0; the two further
    // arguments qualify a code and none of these reads them.
    virtual std::uint32_t checkCapability(std::uint32_t code, std::uint32_t a, std::uint32_t b) const;
    virtual void showCursor(bool show) = 0;
    // The surface must not be null.
    virtual void setCursor(std::int32_t hotX, std::int32_t hotY, Surface* surface) = 0;
    // No reference is added.
    virtual Core::MessageQueue* getMessageQueue() const { return m_queue.get(); }
    // Null empties the text.
    virtual void setDebugText(const char* text);
    const std::string& debugText() const { return m_debugText; }

    // Stores the object (counted) under the key, releasing what the key held.
    virtual void registerInstance(std::uint32_t key, Core::ReferencedObject* object);
    // No reference is added; null when the key holds nothing.
    virtual Core::ReferencedObject* findInstance(std::uint32_t key) const;
    // An absent key is no error.
    virtual void removeInstance(std::uint32_t key);
    virtual StateSetStack* getStateSetStack() const { return m_stateSetStack.get(); }
    // The most recently released id, else one more than the highest given (the first is 0).
    virtual std::int32_t allocContextId();
    // A pass gives its id back when it goes.
    virtual void releaseContextId(std::int32_t id);

    // Invoked with the device at the start of every executed frame; connect to it directly.
    DeviceDelegate& frameDelegate() const { return *m_frameDelegate; }
    DeviceDataManagerBase* materialManager() const { return m_materialManager.get(); }

protected:
    Device();

    // The system clock: the installed tick source, else the platform's high-resolution counter.
    static std::uint64_t clockTicks();
    static std::uint64_t clockFrequency();

    DisplayMode m_fullscreenMode;
    DisplayMode m_windowedMode;
    std::string m_debugText;
    Core::RefPtr<StateSet> m_defaultStateSet;
    Core::RefPtr<StateSetStack> m_stateSetStack;
    Core::RefPtr<DeviceDataManagerBase> m_materialManager;
    Core::RefPtr<Core::MessageQueue> m_queue;
    Core::RefPtr<DeviceDelegate> m_frameDelegate;

private:
    // Registers the serializable types of the device-independent objects.
    void registerTypes();
    // Registers the material, state-block, render-target and texture-shader converters with
    // the file tree's conversion provider and lets it rescan.
    void registerConverters();
    // Adds the generated mesh files to the folders "vertexbuffers" and "indexbuffers".
    void registerGeneratedMeshFiles();

    std::map<std::uint32_t, Core::RefPtr<Core::ReferencedObject>> m_instances;
    // The registered converters that make objects through the device: they let go of it as it goes.
    std::vector<Core::RefPtr<DeviceConverter>> m_deviceConverters;
    std::int32_t m_lastContextId = -1;
    std::vector<std::int32_t> m_freeContextIds;
};

} // namespace Render
