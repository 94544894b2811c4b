#pragma once
#include "core/Messaging/Delegate.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Mesh.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Core {
class GenericResource;
} // namespace Core

namespace Render {

// Asks a texture shader to build its passes from its ".ts" file: id (dynamic number × 65536)
// + 770 (type 2, sub-type 3 and the shader's dynamic number); the payload is the file's key.
class MsgTextureShaderCreate : public Core::Message {
public:
    static constexpr std::uint8_t kType = 2;
    static constexpr std::uint8_t kSubType = 3;

    MsgTextureShaderCreate(std::uint32_t dynamicNumber, std::uint32_t resourceKey);

    std::uint32_t resourceKey() const { return m_resourceKey; }

private:
    std::uint32_t m_resourceKey;
};

// Renders the passes of a ".ts" file into their render targets with a full-screen quad, once
// whenever its inputs change: after its passes are built and whenever a resource they depend
// on finishes (re)loading. One texture shader per ".ts" key for the whole process, made through
// the device (type "Render::TextureShader"). Main thread only.
class TextureShader : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::TextureShader";
    // The name of the quad's vertex buffer and of the pass's size parameter.
    static constexpr const char* kQuadName = "ScreenspaceQuad";
    static constexpr const char* kTargetResolutionName = "g_TargetResolution";
    static constexpr const char* kPassName = "TextureShader";
    static constexpr const char* kContextMaterialName = "context";
    // Key 2 of the message central's dynamic numbers.
    static constexpr std::uint32_t kDynamicIdKey = 2;
    static constexpr std::uint32_t kMaxTargets = 4;
    static constexpr std::uint32_t kErrorCode = 0x2108;

    // The device factory's creator: the shader of the key from the process-wide map with a new
    // reference, else a new one entered under the key and loaded.
    static Core::ReferencedObject* create(Device* device, std::uint32_t key);
    // The shader entered under the key, or null (no reference is added).
    static TextureShader* find(std::uint32_t key);

    TextureShader();
    ~TextureShader() override;

    // Connects the handlers, builds the quad and the shader's own state set and asks for the
    // ".ts" file. 0 only when the file is not loaded and its load request failed.
    virtual int load(Device* device, std::uint32_t key);

    // Parameters of this state set reach every pass before the next render.
    StateSet* stateSet() const { return m_stateSet.get(); }
    Mesh* quad() const { return m_quad.get(); }
    const std::vector<std::pair<Core::RefPtr<Context>, Core::RefPtr<Unit>>>& passes() const { return m_passes; }
    bool renderRequested() const { return m_renderRequested != 0; }
    // Marks the shader for one more render, done on the next frame once it is ready.
    void requestRender() { m_renderRequested = 1; }
    std::uint32_t key() const { return m_key; }
    std::uint32_t dynamicNumber() const { return m_dynamicNumber; }
    // The number of renders so far (for tests).
    std::uint32_t renderCount() const { return m_renderCount; }
    // The pending set is empty and every pass's loaded material data is ready; fills the key
    // sets first when they are empty.
    bool isReady();
    const std::set<std::uint32_t>& dependencies() const { return m_dependencies; }
    const std::set<std::uint32_t>& pending() const { return m_pending; }

private:
    void onResourceLoaded(const Core::Message& message);
    void onCreate(const Core::Message& message);
    void onDeviceReset(Device* device);
    void onDeviceFrame(Device* device);

    void buildQuad();
    void releasePasses();
    void postCreate();
    void buildPasses();
    void computeDependencies();
    void addDependency(std::uint32_t key, bool loaded);
    // Width, height and their reciprocals (0 for a side of 0).
    static Vector4 resolutionOf(std::uint32_t width, std::uint32_t height);
    Vector4 backBufferResolution() const;

    Device* m_device = nullptr;
    std::uint32_t m_key = 0;
    bool m_entered = false;
    Core::MessageQueue::ConnectionRef m_loadConnection;
    Core::MessageQueue::ConnectionRef m_createConnection;
    Core::DelegateBase::ConnectionRef m_resetConnection;
    Core::DelegateBase::ConnectionRef m_frameConnection;
    std::uint8_t m_renderRequested = 0;
    Core::RefPtr<Mesh> m_quad;
    Core::RefPtr<VertexBuffer> m_quadBuffer;
    Core::RefPtr<StateSet> m_stateSet;
    std::int32_t m_appliedRevision = 0;
    std::uint32_t m_dynamicNumber = 0;
    Core::RefPtr<Core::GenericResource> m_resource;
    std::vector<std::pair<Core::RefPtr<Context>, Core::RefPtr<Unit>>> m_passes;
    std::set<std::uint32_t> m_dependencies;
    std::set<std::uint32_t> m_pending;
    // Each pass's size parameter under its first target's key (none for the back buffer).
    std::multimap<std::optional<std::uint32_t>, Core::RefPtr<VectorParameter>> m_targetResolutions;
    std::uint32_t m_renderCount = 0;
};

} // namespace Render
