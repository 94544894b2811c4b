// The registry's builder and the creation of the objects of town records and record-less
// objects: buildings, the building cursor, the construction site, the effects of the town view,
// building animations and citizens.
#include "client/View/Object/Objects.h"

#include "client/ClientData.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/SelectionColor.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/BaseInterpolatorComponent.h"
#include "components/EffectComponent.h"
#include "components/EffectSystem.h"
#include "components/MeshDataManager.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "components/SoundComponent.h"
#include "components/VisibleComponents.h"
#include "core/Messaging/Message.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"

namespace Client {

namespace {

constexpr Visibility::Aabb kDefaultBox{{-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};

// The picking triangles of the asset: its first mesh group must hold exactly two meshes, and the
// picking one among them (the later one when both are) must have its triangles loaded.
Core::RefPtr<Visibility::MeshData> pickDataOf(const Components::Asset& asset)
{
    if (asset.meshGroups.empty() || asset.meshGroups.front().meshes.size() != 2) {
        return {};
    }
    const std::vector<Components::AssetMesh>& meshes = asset.meshGroups.front().meshes;
    const Components::AssetMesh* picking = nullptr;
    for (const Components::AssetMesh& mesh : meshes) {
        if (mesh.kind == Components::AssetMesh::PickingMesh) {
            picking = &mesh;
        }
    }
    if (picking == nullptr || !picking->pickResource) {
        return {};
    }
    return picking->pickResource->meshData();
}

} // namespace

Components::Object* Objects::createFromAsset(std::uint32_t id, Components::Asset* asset, LogicInterface* logic,
                                             std::uint32_t flags, const float* box)
{
    Components::Object* object = create(id);
    if (object == nullptr) {
        return nullptr;
    }
    // The caller keeps its own reference to the logic component; this one lasts the creation.
    const Core::RefPtr<LogicInterface> heldLogic(logic);

    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    Components::AssetDatabase* assets = m_client != nullptr ? m_client->getAssetDatabase() : nullptr;
    Components::EffectSystem* effects = m_client != nullptr ? m_client->getEffectSystem() : nullptr;

    Core::RefPtr<Components::RenderMeshComponent> renderable;
    if (asset != nullptr && !asset->meshGroups.empty()) {
        renderable = Components::createRenderMeshComponent(asset->meshGroups.front(), device);
    }
    if (renderable) {
        object->addInterface(renderable.get());
        if ((flags & kNoLocators) == 0 && effects != nullptr) {
            effects->createLocatorSet(asset->name(), *renderable);
            if (assets != nullptr) {
                effects->attachAllLocatorAssets(device, *assets, *renderable, asset->name());
            }
        }
    }

    if ((flags & kVisible) != 0) {
        Visibility::Base* structure = ((flags & kFlatList) != 0 || !m_grid)
                                          ? static_cast<Visibility::Base*>(m_list.get())
                                          : static_cast<Visibility::Base*>(m_grid.get());
        if (structure != nullptr) {
            Core::RefPtr<Components::VisibleInterface> visible;
            Core::RefPtr<Visibility::MeshData> pickData;
            if (box == nullptr && asset != nullptr) {
                pickData = pickDataOf(*asset);
            }
            if (pickData) {
                visible = Core::RefPtr<Components::VisibleInterface>(
                    Core::makeRef<Components::VisibleMeshComponent>(structure, pickData.get()).get());
            } else {
                const Visibility::Aabb local =
                    box != nullptr ? Visibility::Aabb{{box[0], box[1], box[2], box[3]}, {box[4], box[5], box[6], box[7]}}
                                   : kDefaultBox;
                visible = Core::RefPtr<Components::VisibleInterface>(
                    Core::makeRef<Components::VisibleAabbComponent>(structure, local).get());
            }
            object->addInterface(visible.get());
            structure->add(visible->visible());
        }
    }

    if ((flags & kInterpolator) != 0) {
        object->addInterface(Core::makeRef<Components::BaseInterpolatorComponent>().get());
    }

    if ((flags & kSound) != 0 && renderable && !asset->soundGroups.empty()) {
        object->addInterface(Components::AssetDatabase::createSoundComponent(asset->soundGroups.front()).get());
    }

    if ((flags & kEffects) != 0 && renderable && effects != nullptr && assets != nullptr) {
        auto effect =
            Core::makeRef<Components::EffectComponent>(device, *effects, *assets, renderable.get(), asset->name());
        object->addInterface(effect.get());
        effects->registerEffectComponent(device, *assets, *effect);
    }

    bool placed = false;
    const bool animated = renderable && !asset->motionGraphs.empty();
    if (animated && (flags & (kSharedSkeleton | kSecondSharedSkeleton)) != 0) {
        Components::MotionManager* motions = nullptr;
        if (m_client != nullptr) {
            motions = (flags & kSharedSkeleton) != 0 ? m_client->getMotionManager()
                                                     : m_client->getSimulationMotionManager();
        }
        if (logic != nullptr) {
            object->addInterface(logic);
            logic->place();
            placed = true;
        }
        auto skeleton = Core::makeRef<Components::SharedSkeletonComponent>(*asset, motions);
        object->addInterface(skeleton.get());
        skeleton->bindRenderable();
    }

    if ((flags & kOwnSkeleton) != 0 && animated) {
        auto skeleton = Core::makeRef<Components::SkeletonComponent>(*asset, *m_motionRandom);
        object->addInterface(skeleton.get());
        skeleton->bindRenderable();
    }

    if ((flags & kColour) != 0 && renderable) {
        object->addInterface(Core::makeRef<SelectionColor>().get());
    }

    if (logic != nullptr) {
        // Stored once: storing the same component again would subscribe it twice.
        if (!placed) {
            object->addInterface(logic);
            logic->place();
        }
    }

    // The components learn at once that their object is complete.
    const auto complete = Core::makeRef<Core::Message>(ObjectMessage::objectCompleteId(object->messageNumber()));
    post(*complete);
    queue()->dispatchAll();

    updateFlatTransform(object);
    objectAdded(object);
    return object;
}

Components::Object* Objects::createChild(std::uint32_t flags, Components::Asset* asset,
                                         const anim::Transform& transform, std::uint32_t id)
{
    Components::Object* object = createFromAsset(id, asset, nullptr, flags, nullptr);
    if (object != nullptr) {
        object->setTransform(transform);
    }
    return object;
}

} // namespace Client
