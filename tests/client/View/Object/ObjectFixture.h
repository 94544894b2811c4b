#pragma once
// Scene objects of a registry stand-in on the recording device: objects built from assets held in
// memory (render meshes with named nodes and one unit per node), a client with the parts the
// decorations and the building cursor reach (assets, effects, configuration, UI proxies, state
// manager, static data), and looks at the parameters of the units.
#include "render/ResourceFixture.h"

#include "../../ClientDataDouble.h"
#include "client/ClientConfig.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/Object/ObjectDecorations.h"
#include "client/View/Object/SelectionColor.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Asset/RenderMeshData.h"
#include "components/Container.h"
#include "components/EffectSystem.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/MT19937.h"
#include "core/StringDatabase.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Mesh.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ObjectTest {

inline const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

// Assets by name, each made by the test; an unknown name answers the "invalid" asset, as the
// database does. Every name asked for is logged.
class MemoryAssets : public Components::AssetDatabase {
public:
    explicit MemoryAssets(Render::Device* device) : AssetDatabase(device) {}

    Core::RefPtr<Components::Asset> asset(const char* name) override
    {
        asked.emplace_back(name != nullptr ? name : "");
        const auto found = assets.find(asked.back());
        if (found != assets.end()) {
            return found->second;
        }
        const auto fallback = assets.find(kFallbackName);
        return fallback != assets.end() ? fallback->second : Core::RefPtr<Components::Asset>{};
    }

    std::map<std::string, Core::RefPtr<Components::Asset>> assets;
    std::vector<std::string> asked;
};

// A client with the parts the tests give it.
class ClientDouble : public ClientTest::ClientDataDouble {
public:
    Components::AssetDatabase* assets = nullptr;
    Components::EffectSystem* effects = nullptr;
    Client::ClientConfig* config = nullptr;
    Client::UiProxySet* proxies = nullptr;
    Client::StateMgr* stateMgr = nullptr;
    Client::Simulation* simulation = nullptr;
    Client::ViewMgr* viewMgr = nullptr;
    Client::Sound* sound = nullptr;
    Core::MT19937* random = nullptr;
    const Shared::TimeInfo* timeInfo = nullptr;
    Client::SendActionQueue* sendQueue = nullptr;

    Components::AssetDatabase* getAssetDatabase() override { return assets; }
    Client::SendActionQueue* getSendQueue() override { return sendQueue; }
    Client::Sound* getSound() override { return sound; }
    Core::MT19937* getRandom() override { return random; }
    const Shared::TimeInfo* getTimeInfo() override { return timeInfo; }
    Client::ViewMgr* getViewMgr() override { return viewMgr; }
    Components::EffectSystem* getEffectSystem() override { return effects; }
    Client::ClientConfig* getClientConfig() override { return config; }
    Client::UiProxySet* getUiProxies() override { return proxies; }
    Client::StateMgr* getStateMgr() override { return stateMgr; }
    Client::Simulation* getSimulation() override { return simulation; }
};

// What the registry's builder was asked for.
struct Built {
    std::uint32_t id;
    const Components::Asset* asset;
    std::uint32_t flags;
};

// A registry's decorations over a plain container: its builder gives an object the render mesh of
// the asset's first mesh group and, for flag 0x40, a selection colour.
class Registry : public Components::Container, public Client::ObjectDecorations {
public:
    Registry(Client::ClientData* client, Render::Device* device) : m_client(client), m_device(device) {}

    static constexpr std::uint32_t kFirstAttachmentId = 0x80000001u;

    Client::ClientData* client() const override { return m_client; }
    Core::MT19937& random() override { return m_random; }
    std::uint32_t takeAttachmentId() override
    {
        const std::uint32_t id = nextAttachmentId;
        nextAttachmentId += 2;
        return id;
    }

    std::vector<Built> built;
    bool refuse = false; // the builder makes nothing
    std::uint32_t nextAttachmentId = kFirstAttachmentId;

protected:
    Components::Container* decorationContainer() override { return this; }
    Components::Object* createFromAsset(std::uint32_t id, Components::Asset* asset, Client::LogicInterface*,
                                        std::uint32_t flags, const float*) override
    {
        built.push_back({id, asset, flags});
        if (refuse) {
            return nullptr;
        }
        Components::Object* object = create(id);
        Core::RefPtr<Components::RenderMeshComponent> renderable;
        if (asset != nullptr && !asset->meshGroups.empty()) {
            renderable = Components::createRenderMeshComponent(asset->meshGroups.front(), m_device);
        }
        if (renderable) {
            object->addInterface(renderable.get());
            if ((flags & 0x40) != 0) {
                object->addInterface(Core::makeRef<Client::SelectionColor>().get());
            }
        }
        return object;
    }

private:
    Client::ClientData* m_client;
    Render::Device* m_device;
    Core::MT19937 m_random{5489};
};

class ObjectFixture : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        assets = Core::makeRef<MemoryAssets>(device.get());
        effects = Core::makeRef<Components::EffectSystem>();
        rules = Core::makeRef<Shared::DataMgr>();
        parts = std::make_unique<Parts>();
        parts->simulation.init(&client, *rules);
        client.device = device.get();
        client.assets = assets.get();
        client.effects = effects.get();
        client.config = &parts->config;
        client.proxies = &parts->proxies;
        client.stateMgr = &parts->stateMgr;
        client.simulation = &parts->simulation;
        registry = Core::makeRef<Registry>(&client, device.get());
        meshFile = addFile("model.mesh", {0});
    }
    void TearDown() override
    {
        // Attachments hold their container: it is emptied before it goes.
        registry->clear();
        registry.reset();
        parts.reset();
        rules.reset();
        effects.reset();
        assets.reset();
        ResourceFixture::TearDown();
    }

    // An asset whose render mesh has the nodes (a unit on each node whose name starts with
    // "body"), stored under the name.
    Components::Asset* addAsset(const char* name, const std::vector<std::string>& nodes = {"body"})
    {
        auto data = Core::makeRef<Components::RenderMeshData>();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            Components::RenderMeshData::MeshNode node;
            node.transformIndex = static_cast<std::int32_t>(i);
            node.name = intern(nodes[i].c_str());
            if (nodes[i].starts_with("body")) {
                node.geometries = {{device->create<Render::Mesh>()}};
                node.sectionNames = {intern("skin")};
            }
            data->nodes.push_back(node);
            kit::Matrix4 place = kit::identity4();
            place[12] = static_cast<float>(i); // each node one further along x
            data->transforms.push_back(Components::StoredMatrix{place});
            data->parents.push_back(-1);
        }
        Components::AssetMeshGroup group;
        group.meshes.resize(1);
        group.meshes[0].meshData = data;
        group.meshes[0].file = meshFile;
        group.materials.resize(1);
        group.materials[0].section = intern("skin");
        group.materials[0].shader = "";
        group.materials[0].buckets = 1;
        auto asset = Core::makeRef<Components::Asset>();
        asset->meshGroups.push_back(std::move(group));
        assets->assets[name] = asset;
        return asset.get();
    }

    // An object of the registry with the asset's render mesh and, when asked, a selection colour.
    Components::Object* addObject(std::uint32_t id, Components::Asset* asset, bool colour = true)
    {
        Components::Object* object = registry->create(id);
        object->addInterface(Components::createRenderMeshComponent(asset->meshGroups.front(), device.get()).get());
        if (colour) {
            object->addInterface(Core::makeRef<Client::SelectionColor>().get());
        }
        return object;
    }

    static Components::RenderableInterface* renderableOf(const Components::Object* object)
    {
        return dynamic_cast<Components::RenderableInterface*>(
            object->findInterface(intern(Components::RenderableInterface::kInterfaceName)));
    }
    static Client::SelectionColor* colourOf(const Components::Object* object)
    {
        return dynamic_cast<Client::SelectionColor*>(object->findInterface(intern("ColorInterface")));
    }
    // The named vector parameter of the object's unit, or null.
    static const Render::VectorParameter* vectorOf(const Components::Object* object, const char* name,
                                                   std::uint32_t unit = 0)
    {
        const Components::RenderableInterface* renderable = renderableOf(object);
        if (renderable == nullptr || unit >= renderable->unitCount()) {
            return nullptr;
        }
        return dynamic_cast<const Render::VectorParameter*>(renderable->unit(unit)->stateSet()->find(intern(name)));
    }
    static std::array<float, 4> values(const Render::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

    Core::RefPtr<MemoryAssets> assets;
    Core::RefPtr<Components::EffectSystem> effects;
    Core::RefPtr<Shared::DataMgr> rules;
    // The client's parts that live in the file tree's core: gone before it.
    struct Parts {
        Client::Simulation simulation;
        Client::ClientConfig config;
        Client::UiProxySet proxies;
        Client::StateMgr stateMgr;
    };
    std::unique_ptr<Parts> parts;
    ClientDouble client;
    Core::RefPtr<Registry> registry;
    std::uint32_t meshFile = 0;
};

// Objects whose client has a message queue of its own, a clock and random numbers: the fixture
// of the components that run on the client's messages and steps.
class ClientQueueFixture : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        clientQueue = Core::makeRef<Core::MessageQueue>();
        client.messageQueue = clientQueue.get();
        client.timeInfo = &time;
        client.random = &random;
    }
    // Starts the simulation's timer at 1000 ticks a second.
    void startTimer()
    {
        Shared::TimeInfo clock;
        clock.frequency = 1000;
        parts->simulation.timer()->update(clock, false);
    }

    Core::RefPtr<Core::MessageQueue> clientQueue;
    Shared::TimeInfo time;
    Core::MT19937 random{5489};
};

} // namespace ObjectTest
