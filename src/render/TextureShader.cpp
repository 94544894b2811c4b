/*
 * Draws the passes described by a resource file into their render targets, one time for each batch
 * of changes. load() connects the handlers and fetches the file; its arrival posts a create
 * message, and onCreate() builds the passes and gathers the keys they depend on. Load messages
 * then empty the pending set and set the render flag, and onDeviceFrame() submits every pass once
 * the flag is set and isReady() agrees. All shaders share one uncounted map by key, which each
 * shader leaves in its destructor.
 */
#include "render/TextureShader.h"

#include "core/Hash.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/BaseParameter.h"
#include "render/Batch.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Device_Dx9.h"
#include "render/Material.h"
#include "render/RefParameter.h"
#include "render/RenderTarget.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Texture.h"
#include "render/TextureParameter.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Fields.h"

#include <algorithm>
#include <cstring>

namespace Render {

namespace {

constexpr std::uint8_t kUsagePosition = 0;
constexpr std::uint8_t kUsageTexCoord = 5;
constexpr std::uint16_t kFloat2 = 1;
// A channel holds the element type in its low byte and the usage in its high byte: position gives
// 0x0001, texture coordinates 1 | (5 << 8) = 0x0501.
constexpr std::uint16_t kPositionChannel = kFloat2 | (kUsagePosition << 8);
constexpr std::uint16_t kTexCoordChannel = kFloat2 | (kUsageTexCoord << 8);

// Position x, y and texture coordinate u, v of the quad's two triangles.
constexpr float kQuadVertices[6][4] = {
    {-1.0f, -1.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 1.0f},
    {1.0f, -1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
};

// The texture shaders by the keys of their ".ts" files (not counted); made with the first
// and freed when the last one goes.
std::map<std::uint32_t, TextureShader*>* g_shaders = nullptr;

// Without a string database the caller's own pointer comes back, so the text must outlive its
// users; the one caller passes a static constant.
const char* intern(const char* text)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr ? strings->intern(text) : text;
}

} // namespace

// The dynamic number becomes part of the message id, so on a shared queue the message reaches the
// shader connected under that number. Number 3 gives 3 × 65536 + 770 = 197378. Only its low 16
// bits are used, here and in load().
MsgTextureShaderCreate::MsgTextureShaderCreate(std::uint32_t dynamicNumber, std::uint32_t resourceKey)
    : Message(Core::MessageId(kType, kSubType, static_cast<std::uint16_t>(dynamicNumber))),
      m_resourceKey(resourceKey)
{
}

Core::ReferencedObject* TextureShader::create(Device* device, std::uint32_t key)
{
    if (TextureShader* found = find(key)) {
        // The map does not count its shaders, so the caller needs a reference of its own.
        found->addReference();
        return found;
    }
    auto shader = Core::makeRef<TextureShader>();
    if (g_shaders == nullptr) {
        g_shaders = new std::map<std::uint32_t, TextureShader*>();
    }
    (*g_shaders)[key] = shader.get();
    // The key and the flag let the destructor find the entry again. The entry is made before
    // load(), so a lookup of the same key during loading meets this shader and makes no second
    // one.
    shader->m_key = key;
    shader->m_entered = true;
    shader->load(device, key);
    return shader.release();
}

TextureShader* TextureShader::find(std::uint32_t key)
{
    if (g_shaders == nullptr) {
        return nullptr;
    }
    const auto it = g_shaders->find(key);
    return it != g_shaders->end() ? it->second : nullptr;
}

TextureShader::TextureShader() = default;

TextureShader::~TextureShader()
{
    if (m_entered && g_shaders != nullptr) {
        const auto it = g_shaders->find(m_key);
        // Only an entry that points at this very shader is erased.
        if (it != g_shaders->end() && it->second == this) {
            g_shaders->erase(it);
        }
        if (g_shaders->empty()) {
            delete g_shaders;
            g_shaders = nullptr;
        }
    }
    // The connections go before the members their handlers use, so no handler can run on a
    // half-released shader.
    m_loadConnection.reset();
    m_createConnection.reset();
    m_resetConnection.reset();
    m_frameConnection.reset();
    releasePasses();
    m_stateSet.reset();
    m_quad.reset();
    m_quadBuffer.reset();
    m_resource.reset();
    if (m_dynamicNumber != 0) {
        // The number is given back after the create connection is gone. A later shader that
        // receives the same number can then not wake this one.
        if (Core::MessageCentral* central = Core::MessageCentral::instance()) {
            central->releaseDynamicId(kDynamicIdKey, m_dynamicNumber);
        }
    }
}

int TextureShader::load(Device* device, std::uint32_t key)
{
    m_device = device;
    m_key = key;
    // The number must exist before the create handler is connected, since it is part of the id
    // listened for. A repeated load() keeps the one it has; 0 stands for none.
    if (m_dynamicNumber == 0) {
        if (Core::MessageCentral* central = Core::MessageCentral::instance()) {
            m_dynamicNumber = central->allocDynamicId(kDynamicIdKey);
        }
    }
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        // Load messages of every resource arrive here, not just those of the shader's own file;
        // the handler sorts them by key.
        m_loadConnection =
            queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &TextureShader::onResourceLoaded);
        m_createConnection =
            queue->connect(Core::MessageId(MsgTextureShaderCreate::kType, MsgTextureShaderCreate::kSubType,
                                           static_cast<std::uint16_t>(m_dynamicNumber)),
                           this, &TextureShader::onCreate);
    }
    if (auto* owner = dynamic_cast<Device_Dx9*>(device)) {
        m_resetConnection = owner->resetDelegate().connect(this, &TextureShader::onDeviceReset);
    }
    if (device != nullptr) {
        m_frameConnection = device->frameDelegate().connect(this, &TextureShader::onDeviceFrame);
    }

    if (!m_quad) {
        buildQuad();
    }
    if (device != nullptr) {
        m_stateSet = device->create<StateSet>();
        // The current revision counts as applied, because passes built later take the parameters
        // of this state set in buildPasses().
        m_appliedRevision = m_stateSet ? m_stateSet->revision() : 0;
    }

    if (Core::GenericManager* files = Core::GenericManager::instance()) {
        const Core::RefPtr<Core::ResourceBase> resource = files->getResource(key);
        m_resource = Core::RefPtr<Core::GenericResource>(static_cast<Core::GenericResource*>(resource.get()));
    }
    if (!m_resource) {
        return 0;
    }
    if (!m_resource->isLoaded()) {
        // The resource-loaded handler goes on once the file is there.
        return m_resource->requestLoad() ? 1 : 0;
    }
    // With the file already in memory there is no load message to wait for, so the build is posted
    // from here and takes the same way through onCreate().
    releasePasses();
    if (m_renderRequested == 0) {
        postCreate();
    }
    return 1;
}

void TextureShader::buildQuad()
{
    if (m_device == nullptr) {
        return;
    }
    // Two channels of two floats make 16 bytes a vertex, so six vertices fill 96 bytes, just the
    // size of kQuadVertices.
    m_quadBuffer = m_device->createVertexBuffer(kQuadName, {kPositionChannel, kTexCoordChannel}, 6, 0);
    if (!m_quadBuffer) {
        return;
    }
    // A buffer that is already loaded is used as it stands; only a new one is filled.
    if (!m_quadBuffer->isLoaded()) {
        if (void* bytes = m_quadBuffer->lock(0, sizeof kQuadVertices, 0)) {
            std::memcpy(bytes, kQuadVertices, sizeof kQuadVertices);
            m_quadBuffer->unlock();
        }
    }
    m_quad = m_device->create<Mesh>();
    if (!m_quad) {
        return;
    }
    m_quad->setPrimitiveType(Mesh::kTriangleList);
    m_quad->setStreamCount(1);
    m_quad->setStream(0, m_quadBuffer.get());
    // No index buffer is needed: the six vertices are stored in drawing order, three for each of
    // the two triangles.
    m_quad->setIndexBuffer(nullptr);
    m_quad->setPartCount(1);
    m_quad->setPart(0, 0, 6, 0, 2);
}

// The size parameters belong to the units of the passes, so both lists are emptied together. The
// dependency sets stay until onCreate() gathers them again.
void TextureShader::releasePasses()
{
    m_passes.clear();
    m_targetResolutions.clear();
}

// The build is queued, not done in place. The message carries the file's key so that onCreate()
// can compare it with the file held by then; without a queue or a file nothing is posted.
void TextureShader::postCreate()
{
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get(); queue != nullptr && m_resource) {
        const auto message = Core::makeRef<MsgTextureShaderCreate>(m_dynamicNumber, m_resource->id());
        queue->post(*message);
    }
}

void TextureShader::onResourceLoaded(const Core::Message& message)
{
    const std::uint32_t key = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message).resourceId();
    // The shader's own file has arrived, perhaps again: the old passes go at once and new ones
    // follow with the create message.
    if (m_resource && key == m_resource->id()) {
        releasePasses();
        postCreate();
        return;
    }
    // Erasing a key that is not pending does nothing, so unrelated loads pass through harmlessly.
    // A dependency that loads a second time is no longer pending but still asks for a new render.
    m_pending.erase(key);
    if (m_dependencies.count(key) != 0) {
        m_renderRequested = 1;
    }
    // A reloaded target may have another size, so the passes that have it as their first target
    // get fresh values. Several passes can share one key, hence the range.
    const auto [first, last] = m_targetResolutions.equal_range(std::optional<std::uint32_t>(key));
    if (first != last && m_device != nullptr) {
        if (const auto target = m_device->create<RenderTarget>(key)) {
            const Vector4 resolution = resolutionOf(target->width(), target->height());
            for (auto it = first; it != last; ++it) {
                it->second->setValue(resolution);
            }
        }
    }
}

void TextureShader::onCreate(const Core::Message& message)
{
    if (!m_resource || static_cast<const MsgTextureShaderCreate&>(message).resourceKey() != m_resource->id()) {
        return;
    }
    // The passes come first because the dependencies are read from their units and contexts. The
    // old keys are cleared in between, or a pending key of a former pass could hold isReady()
    // back.
    buildPasses();
    m_dependencies.clear();
    m_pending.clear();
    computeDependencies();
    // A shader whose inputs had all loaded before its passes were built hears of no load: it
    // renders once when ready all the same.
    m_renderRequested = 1;
}

// The file is a u32 pass count and then, for each pass, a byte, a u32 target count, four u32
// target keys, a u32 material key, a byte and the fields of the unit's state set. Passes completed
// before a failure are kept.
void TextureShader::buildPasses()
{
    releasePasses();
    const Core::RefPtr<Core::Buffer> bytes = m_resource->buffer();
    if (!bytes || m_device == nullptr) {
        return;
    }
    kit::MemoryStreamReader stream(bytes->data(), bytes->size());
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Checked);
    in.registerImport(m_device);
    Serialization::FieldReader reader(in);
    const std::uint32_t passCount = in.loadScalar<std::uint32_t>();

    std::vector<BaseParameter*> own;
    if (m_stateSet) {
        m_stateSet->collectParameters(own);
        // These parameters go into each new context below, so the revision is noted as applied and
        // onDeviceFrame() does not add them again.
        m_appliedRevision = m_stateSet->revision();
    }

    const char* resolutionName = intern(kTargetResolutionName);
    // The failure check also ends the loop early when the count promises more passes than the data
    // holds.
    for (std::uint32_t pass = 0; pass < passCount && !in.failed(); ++pass) {
        const Core::RefPtr<Unit> unit = m_device->create<Unit>();
        if (!unit || unit->stateSet() == nullptr) {
            break;
        }
        in.loadScalar<std::uint8_t>();
        const std::uint32_t targetCount = in.loadScalar<std::uint32_t>();
        std::uint32_t targets[kMaxTargets] = {};
        // All four keys are stored whatever the target count says, so all four are read to bring
        // the stream to the material key.
        for (std::uint32_t& target : targets) {
            target = in.loadScalar<std::uint32_t>();
        }
        const std::uint32_t materialKey = in.loadScalar<std::uint32_t>();
        in.loadScalar<std::uint8_t>();
        StateSet::fields(*unit->stateSet(), reader, StateSet::kTypeVersion);
        // This is checked before the unit joins a context, so a state set read only in part is not
        // rendered.
        if (in.failed()) {
            CORE_REPORT(kErrorCode, "Render::TextureShader::onCreate",
                        "texture shader %08x: pass %u refused: %s at byte %llu", m_key, pass, in.result().describe(),
                        static_cast<unsigned long long>(in.result().offset()));
            break;
        }

        const Core::RefPtr<Context> context = m_device->create<Context>();
        if (!context) {
            break;
        }
        context->init(m_device, Core::hashString(0, kContextMaterialName), kPassName, true);
        if (StateSet* set = context->stateSet()) {
            for (BaseParameter* parameter : own) {
                set->add(parameter);
            }
        }
        // A pass has at most four targets, whatever count the file gives.
        const std::uint32_t count = std::min(targetCount, kMaxTargets);
        context->setRenderTargetCount(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const Core::RefPtr<RenderTarget> target = m_device->create<RenderTarget>(targets[i]);
            context->setRenderTarget(i, target.get());
        }

        const Core::RefPtr<Material> material = m_device->create<Material>(materialKey);
        if (material) {
            material->requestLoad();
        }
        unit->setMesh(m_quad.get());
        unit->setMaterial(material.get());

        // A pass without targets keeps an empty key, which onDeviceReset() looks up to follow the
        // back buffer. Otherwise the first target's key is used, which onResourceLoaded() looks
        // up; a first target that could not be made gives a size of zeros.
        std::optional<std::uint32_t> resolutionKey;
        Vector4 resolution = backBufferResolution();
        if (count > 0) {
            resolutionKey = targets[0];
            const RenderTarget* first = context->renderTarget(0);
            resolution = first != nullptr ? resolutionOf(first->width(), first->height()) : resolutionOf(0, 0);
        }
        const auto parameter = Core::makeRef<VectorParameter>(resolutionName, resolution);
        // The unit and the map get the same parameter object, so a size set later through the map
        // is the one the pass draws with.
        unit->stateSet()->add(parameter.get());
        m_targetResolutions.emplace(resolutionKey, parameter);

        // The batch links the two halves of a pass: submitting the context later draws the unit
        // pushed here.
        if (const Core::RefPtr<Batch> batch = m_device->create<Batch>()) {
            batch->add(unit.get());
            context->push(batch.get());
        }
        m_passes.emplace_back(context, unit);
    }
}

void TextureShader::addDependency(std::uint32_t key, bool loaded)
{
    // Each pending key is also a dependency. It leaves the pending set when its load message
    // comes, while the dependency stays to catch reloads.
    m_dependencies.insert(key);
    if (!loaded) {
        m_pending.insert(key);
    }
}

void TextureShader::computeDependencies()
{
    if (m_quadBuffer) {
        addDependency(m_quadBuffer->id(), m_quadBuffer->isLoaded());
    }
    for (const auto& [context, unit] : m_passes) {
        if (const Material* material = unit->material()) {
            addDependency(material->id(), material->isLoaded());
        }
        if (const StateSet* set = unit->stateSet()) {
            for (const auto& parameter : set->parameters()) {
                // The kind decides which class the parameter may be cast to. Kinds not listed add
                // no key.
                switch (parameter->getKind()) {
                case BaseParameter::kTextureKind: {
                    // Texture and sampler state load separately, so each has its own key.
                    const auto& texture = static_cast<const TextureParameter&>(*parameter);
                    if (const Texture* value = texture.getValue()) {
                        addDependency(value->id(), value->isLoaded());
                    }
                    if (const auto* sampler = texture.getSampler()) {
                        addDependency(sampler->id(), sampler->isLoaded());
                    }
                    break;
                }
                case BaseParameter::kVertexShaderKind:
                    if (const auto* value = static_cast<const VertexShaderParameter&>(*parameter).getValue()) {
                        // The key is that of the value, but here and in the state cases below the
                        // parameter itself tells whether it is ready.
                        addDependency(value->id(), parameter->isReady());
                    }
                    break;
                case BaseParameter::kPixelShaderKind:
                    if (const auto* value = static_cast<const PixelShaderParameter&>(*parameter).getValue()) {
                        addDependency(value->id(), parameter->isReady());
                    }
                    break;
                case BaseParameter::kBlendStateKind:
                    if (const auto* value = static_cast<const BlendStateParameter&>(*parameter).getValue()) {
                        addDependency(value->id(), parameter->isReady());
                    }
                    break;
                case BaseParameter::kDepthStencilStateKind:
                    if (const auto* value = static_cast<const DepthStencilStateParameter&>(*parameter).getValue()) {
                        addDependency(value->id(), parameter->isReady());
                    }
                    break;
                case BaseParameter::kRasterStateKind:
                    if (const auto* value = static_cast<const RasterStateParameter&>(*parameter).getValue()) {
                        addDependency(value->id(), parameter->isReady());
                    }
                    break;
                default:
                    break;
                }
            }
        }
        // Targets count as dependencies too, so a target whose texture loads again is drawn again.
        for (std::uint32_t i = 0; i < context->renderTargetCount(); ++i) {
            if (const RenderTarget* target = context->renderTarget(i)) {
                const Texture* texture = target->texture();
                if (texture != nullptr) {
                    addDependency(texture->id(), texture->isLoaded());
                }
            }
        }
    }
}

bool TextureShader::isReady()
{
    // Empty sets are taken as not gathered yet.
    if (m_dependencies.empty()) {
        computeDependencies();
    }
    if (!m_pending.empty()) {
        return false;
    }
    for (const auto& [context, unit] : m_passes) {
        Material* material = unit->material();
        // A pass without a material, or with one not loaded, is skipped: this loop only looks at
        // the data of loaded materials, which can lag behind the material itself.
        if (material == nullptr || !material->isLoaded()) {
            continue;
        }
        material->manager()->touch(material->id());
        if (const MaterialData* data = MaterialDataManager::dataOf(*material); data != nullptr && !data->isReady()) {
            return false;
        }
    }
    return true;
}

void TextureShader::onDeviceFrame(Device* device)
{
    // The request stays set while something is missing, so it is tried again each frame.
    if (m_renderRequested == 0 || !isReady()) {
        return;
    }
    // A new revision starts no render by itself; its parameters are handed to the contexts when a
    // requested render is due.
    if (m_stateSet && m_stateSet->revision() != m_appliedRevision) {
        std::vector<BaseParameter*> own;
        m_stateSet->collectParameters(own);
        for (const auto& [context, unit] : m_passes) {
            if (StateSet* set = context->stateSet()) {
                for (BaseParameter* parameter : own) {
                    set->add(parameter);
                }
            }
        }
        m_appliedRevision = m_stateSet->revision();
    }
    for (const auto& [context, unit] : m_passes) {
        device->submit(context.get());
    }
    // One render answers all requests made until now: three dependencies loading before this frame
    // set the flag three times but give one submission.
    m_renderRequested = 0;
    ++m_renderCount;
}

void TextureShader::onDeviceReset(Device*)
{
    // Only passes that draw to the back buffer are stored without a key, and a reset can change
    // just their size.
    const auto [first, last] = m_targetResolutions.equal_range(std::nullopt);
    if (first == last) {
        return;
    }
    const Vector4 resolution = backBufferResolution();
    for (auto it = first; it != last; ++it) {
        it->second->setValue(resolution);
    }
}

Vector4 TextureShader::resolutionOf(std::uint32_t width, std::uint32_t height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // A target of 1024 by 512 gives (1024, 512, 1/1024, 1/512). The test for 0 avoids a division
    // by zero.
    return Vector4{w, h, width != 0 ? 1.0f / w : 0.0f, height != 0 ? 1.0f / h : 0.0f};
}

Vector4 TextureShader::backBufferResolution() const
{
    const auto* owner = dynamic_cast<const Device_Dx9*>(m_device);
    // A null device or one of another kind also ends here and gives four zeros.
    if (owner == nullptr) {
        return resolutionOf(0, 0);
    }
    const D3DPRESENT_PARAMETERS& parameters = owner->presentParameters();
    return resolutionOf(parameters.BackBufferWidth, parameters.BackBufferHeight);
}

} // namespace Render
