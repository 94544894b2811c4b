// The registry's builder and the creation of the objects of town records and record-less
// objects: buildings, the building cursor, the construction site, the effects of the town view,
// building animations and citizens.
#include "client/View/Object/Objects.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/CitizenBase.h"
#include "client/View/Object/CitizenComponent.h"
#include "client/View/Object/CursorComponent.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/SelectionColor.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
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
#include "core/Messaging/MessageQueue.h"
#include "core/Report.h"
#include "database/Geometry/CollisionBox.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownValues.h"

#include <cmath>
#include <limits>

namespace Client {

namespace {

using ObjectLookup::componentOf;
using ObjectLookup::currentRegion;
using ObjectLookup::lookUpAsset;
using ObjectLookup::rulesOf;

// A cube with sides of two units around the object's origin. createFromAsset uses it when the
// caller passes no box and the asset offers no picking triangles.
constexpr Visibility::Aabb kDefaultBox{{-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};

// Creation flags of the town objects.
constexpr std::uint32_t kBuildingFlags = 0xE;
// The building flags plus 0x101. The 0x100 is kOwnSkeleton, so an animated building runs a
// skeleton of its own.
constexpr std::uint32_t kAnimatedBuildingFlags = 0x10F;
constexpr std::uint32_t kCursorFlags = 0x3;
// Again 0x100, kOwnSkeleton, on top of the plain cursor's flags.
constexpr std::uint32_t kAnimatedCursorFlags = 0x103;
constexpr std::uint32_t kConstructionSiteFlags = 0x42;
constexpr std::uint32_t kTownViewEffectFlags = 0x4F;
constexpr std::uint32_t kBuildingAnimationFlags = 0x243;
constexpr std::uint32_t kCitizenFlags = 0x201;
// The citizens' flags plus 0x40, which is kColour: animals carry a SelectionColor component,
// people do not.
constexpr std::uint32_t kAnimalFlags = 0x241;

// Building types with a fixed place on the map that take no tint: the market stands and the pier.
constexpr std::uint8_t kMarketStand = 19;
// createBuilding leaves kColour out for these two types, and so they get no SelectionColor
// component.
constexpr std::uint8_t kPier = 21;
constexpr std::uint8_t kChurch = 24;
// The construction site of the church, also its upgrade's.
constexpr std::size_t kChurchSite = 1;
// The owner kind whose buildings fly the player's flags, and their palette value.
constexpr std::uint32_t kPlayerKind = 5;
constexpr std::uint32_t kPlayerFlagPalette = 8;
// Regions 0 to 9 double as flag palette values in createBuilding; a number outside that range
// flies no flags.
constexpr std::uint32_t kRegionCount = 10;

// The effect that createBuilding switches off on a new building.
const char* const kSmoke = "smoke";
const char* const kUnknownCitizen = "Unknown citizen type!";

// The construction-site entry of a building type that is being built.
std::size_t constructionSiteOf(std::uint8_t type)
{
    // The results index siteAsset, which therefore needs at least eight entries. Type 27 gives 5,
    // type 44 gives 4, and a type not listed gives 0. The church does not come through here:
    // createBuilding takes kChurchSite for it, and no branch below returns that entry.
    if (type == 23) {
        return 7;
    }
    if (type == 25) {
        return 6;
    }
    if ((type >= 26 && type <= 29) || type == 47) {
        return 5;
    }
    if (type == 41) {
        return 2;
    }
    if (type >= 42 && type <= 45) {
        return 4;
    }
    if (type == 46) {
        return 3;
    }
    return 0;
}

// Work is pending on the building's site and the building has not been completed.
bool underConstruction(const Database::Building& building)
{
    // The three tests belong together: a building without a construction record, with its counter
    // at 0 or with some completion counts as built, and createBuilding then shows its finished
    // model.
    return building.construction && building.construction->counter() > 0 && building.completion() == 0;
}

// The rotation about the vertical axis by the heading, at the point.
anim::Transform turnedAt(float heading, const anim::Vector4& position)
{
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    // A heading of 0 leaves the axes as they are. A quarter turn, with c = 0 and s = 1, makes the
    // first axis (0, 0, -1) and the third (1, 0, 0). The position is taken over whole, so its
    // fourth component must already be 1.
    return anim::Transform({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, position);
}

// The picking triangles of the asset: its first mesh group must hold exactly two meshes, and the
// picking one among them (the later one when both are) must have its triangles loaded.
Core::RefPtr<Visibility::MeshData> pickDataOf(const Components::Asset& asset)
{
    // An empty result is no error: createFromAsset then falls back on a box.
    if (asset.meshGroups.empty() || asset.meshGroups.front().meshes.size() != 2) {
        return {};
    }
    const std::vector<Components::AssetMesh>& meshes = asset.meshGroups.front().meshes;
    const Components::AssetMesh* picking = nullptr;
    for (const Components::AssetMesh& mesh : meshes) {
        // The loop runs on after a match, which is what makes the later mesh win.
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

// The common path of creation. It adds the components in a fixed order, the mesh first because
// sound, effects, skeletons and colour are made only when there is one. Then it places the logic
// component and announces the finished object. A null asset is accepted and gives an object
// without a mesh; a null logic gives one that its caller has to place. A null box means that the
// picking shape comes from the asset.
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
    // Only the first mesh group is drawn. From here on a non-null renderable also proves that the
    // asset is not null, and the later blocks rely on this when they read asset.
    if (asset != nullptr && !asset->meshGroups.empty()) {
        renderable = Components::createRenderMeshComponent(asset->meshGroups.front(), device);
    }
    if (renderable) {
        object->addInterface(renderable.get());
        // The locator set must exist before assets are attached to its locators. Kinds created
        // with kNoLocators skip both steps, and armShip does them later with a limit on the guns.
        if ((flags & kNoLocators) == 0 && effects != nullptr) {
            effects->createLocatorSet(asset->name(), *renderable);
            if (assets != nullptr) {
                effects->attachAllLocatorAssets(device, *assets, *renderable, asset->name());
            }
        }
    }

    if ((flags & kVisible) != 0) {
        // The flat list is used when asked for and also when the registry has no grid. If the
        // structure chosen is missing, the object simply gets no visibility component.
        Visibility::Base* structure = ((flags & kFlatList) != 0 || !m_grid)
                                          ? static_cast<Visibility::Base*>(m_list.get())
                                          : static_cast<Visibility::Base*>(m_grid.get());
        if (structure != nullptr) {
            Core::RefPtr<Components::VisibleInterface> visible;
            Core::RefPtr<Visibility::MeshData> pickData;
            // A box from the caller takes precedence, so the asset's picking triangles are looked
            // up only without one.
            if (box == nullptr && asset != nullptr) {
                pickData = pickDataOf(*asset);
            }
            if (pickData) {
                visible = Core::RefPtr<Components::VisibleInterface>(
                    Core::makeRef<Components::VisibleMeshComponent>(structure, pickData.get()).get());
            } else {
                const Visibility::Aabb local =
                    box != nullptr
                        ? Visibility::Aabb{{box[0], box[1], box[2], box[3]}, {box[4], box[5], box[6], box[7]}}
                        : kDefaultBox;
                visible = Core::RefPtr<Components::VisibleInterface>(
                    Core::makeRef<Components::VisibleAabbComponent>(structure, local).get());
            }
            object->addInterface(visible.get());
            // The component is stored with the object first, then its visible part is entered in
            // the structure it was built for.
            structure->add(visible->visible());
        }
    }

    if ((flags & kInterpolator) != 0) {
        object->addInterface(Core::makeRef<Components::BaseInterpolatorComponent>().get());
    }

    if ((flags & kSound) != 0 && renderable && !asset->soundGroups.empty()) {
        object->addInterface(Components::AssetDatabase::createSoundComponent(asset->soundGroups.front()).get());
    }

    // The effect component works on the mesh and its locators, so this stands after the locator
    // block. Registration follows once the component belongs to the object.
    if ((flags & kEffects) != 0 && renderable && effects != nullptr && assets != nullptr) {
        auto effect =
            Core::makeRef<Components::EffectComponent>(device, *effects, *assets, renderable.get(), asset->name());
        object->addInterface(effect.get());
        effects->registerEffectComponent(device, *assets, *effect);
    }

    bool placed = false;
    const bool animated = renderable && !asset->motionGraphs.empty();
    // A still model skips this block even when the flag is set, and its logic component is then
    // added further down.
    if (animated && (flags & (kSharedSkeleton | kSecondSharedSkeleton)) != 0) {
        Components::MotionManager* motions = nullptr;
        if (m_client != nullptr) {
            // If both shared flags are set, kSharedSkeleton wins and the client's own motion
            // manager is used rather than the simulation's.
            motions = (flags & kSharedSkeleton) != 0 ? m_client->getMotionManager()
                                                     : m_client->getSimulationMotionManager();
        }
        // For shared skeletons the logic component is stored and placed before the skeleton
        // exists, so place() runs here without one. In the other cases it runs after the skeletons
        // and the colour are in.
        if (logic != nullptr) {
            object->addInterface(logic);
            logic->place();
            placed = true;
        }
        auto skeleton = Core::makeRef<Components::SharedSkeletonComponent>(*asset, motions);
        object->addInterface(skeleton.get());
        // bindRenderable takes no argument, so the skeleton has to be added to the object, and the
        // mesh before it, by the time this is called.
        skeleton->bindRenderable();
    }

    if ((flags & kOwnSkeleton) != 0 && animated) {
        // Draws on the registry's random source rather than on a shared motion manager, so such
        // objects do not depend on the client's motion managers.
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
    // Posted and dispatched at once. dispatchAll also delivers whatever else was waiting in this
    // queue, so handlers can run in the middle of a creation.
    post(*complete);
    queue()->dispatchAll();

    // Comes after place() and the completion message, since both may still move the object.
    // objectAdded follows last, when the object is ready.
    updateFlatTransform(object);
    objectAdded(object);
    return object;
}

// Creates an object without a logic component. Nothing places it during creation, so the transform
// is set afterwards; createTownTrek uses this for the cart.
Components::Object* Objects::createChild(std::uint32_t flags, Components::Asset* asset,
                                         const anim::Transform& transform, std::uint32_t id)
{
    Components::Object* object = createFromAsset(id, asset, nullptr, flags, nullptr);
    if (object != nullptr) {
        object->setTransform(transform);
    }
    return object;
}

// Chooses the model from the building's state, creates the object under the record's number and
// then adds critters, flags and effect settings. Without static data the model stays the
// database's fallback name.
Components::Object* Objects::createBuilding(Database::Building* building)
{
    if (building == nullptr) {
        return nullptr;
    }
    const std::uint8_t type = building->type;
    // A building not assigned to a town takes the region the client currently shows.
    const std::uint32_t region = building->town ? std::uint32_t{building->town->region} : currentRegion(m_client);
    const std::int32_t level = Shared::DbAccess::TownValues::level(*building);
    const Shared::DataMgr* data = rulesOf(m_client);
    const char* name = Components::internName(Components::AssetDatabase::kFallbackName);
    if (underConstruction(*building)) {
        // Level 0 means a first construction, which shows a site model like other types. From
        // level 1 on the church is being enlarged: at level 2 the variant of level 1 stays
        // visible, and the site becomes a second object.
        if (type == kChurch && level > 0) {
            // An upgrade: the church stands as it was, with the site beside it.
            createConstructionSite(*building);
            if (data != nullptr) {
                name = data->buildings.variantAsset(type, region, level - 1);
            }
        } else if (data != nullptr) {
            const std::size_t site = type == kChurch ? kChurchSite : constructionSiteOf(type);
            name = Components::internName(data->buildings.siteAsset[site].c_str());
        }
    } else {
        // A church that is no longer under construction removes the separate site object its
        // upgrade may have left. Without this the site would stay beside the finished church.
        if (type == kChurch) {
            destroyById(kConstructionSiteId);
        }
        if (data != nullptr) {
            name = data->buildings.variantAsset(type, region, level);
        }
    }

    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, name);
    // Motion graphs decide between the two flag sets; a missing asset counts as a still building.
    std::uint32_t flags = asset && !asset->motionGraphs.empty() ? kAnimatedBuildingFlags : kBuildingFlags;
    if (type != kMarketStand && type != kPier) {
        flags |= kColour;
    }
    const auto logic = Core::makeRef<BuildingComponent>(building, m_client);
    Components::Object* object = createFromAsset(serialOf(building), asset.get(), logic.get(), flags, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    attachCritters(name, object);

    // A building without an office has no player owner and flies its region's flags, so region 3
    // uses palette value 3. An office owned by kPlayerKind uses kPlayerFlagPalette whatever the
    // region is.
    const bool player = building->office && building->office->getOwnerValue() == kPlayerKind;
    if (player) {
        attachFlags(name, object, kPlayerFlagPalette, false);
    } else if (region < kRegionCount) {
        attachFlags(name, object, region, false);
    }
    // A new building starts without smoke. The component is missing when no mesh or no effect
    // system was available.
    if (auto* effects = componentOf<Components::EffectInterface>(object, Components::EffectInterface::kInterfaceName)) {
        effects->setEffectEmitting(kSmoke, false);
    }
    return object;
}

// The building shown at the cursor while it has no record: the object is numbered after its logic
// component instead. A negative type leaves the fallback model in place.
Components::Object* Objects::createCursor(std::int32_t buildingType, std::uint32_t region)
{
    const Shared::DataMgr* data = rulesOf(m_client);
    const char* name = Components::internName(Components::AssetDatabase::kFallbackName);
    if (data != nullptr && buildingType >= 0) {
        // The static data holds no alternative cursor models: every type shows its first variant.
        name = data->buildings.variantAsset(static_cast<std::uint32_t>(buildingType), region, 0);
    }
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, name);
    // Checked before the flags are chosen, because the choice reads the asset's motion graphs.
    if (!asset) {
        return nullptr;
    }
    const std::uint32_t flags = asset->motionGraphs.empty() ? kCursorFlags : kAnimatedCursorFlags;
    const auto logic = Core::makeRef<CursorComponent>(buildingType, m_client, m_motionRandom);
    Components::Object* object = createFromAsset(serialOf(logic.get()), asset.get(), logic.get(), flags, nullptr);
    if (object != nullptr) {
        attachCritters(name, object);
    }
    return object;
}

// The site object has one fixed number, so at most one is kept: an earlier one is destroyed first.
// It has no logic component, which is why it is positioned by hand below.
Components::Object* Objects::createConstructionSite(const Database::Building& building)
{
    destroyById(kConstructionSiteId);
    const Shared::DataMgr* data = rulesOf(m_client);
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, data != nullptr ? data->buildings.siteAsset[kChurchSite].c_str() : nullptr);
    Components::Object* object =
        createFromAsset(kConstructionSiteId, asset.get(), nullptr, kConstructionSiteFlags, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    const Database::Vector2 centre = building.plot.getCentre();
    // The plot is flat: its second coordinate becomes z, and y is the height. The height stays 0
    // when there is no current view or when the view reports no ground at that point.
    anim::Vector4 position{centre.x, 0.0f, centre.y, 1.0f};
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (View* view = views != nullptr ? views->currentView() : nullptr) {
        float height = 0.0f;
        if (view->groundHeight(position.x, position.z, height)) {
            position.y = height;
        }
    }
    object->setTransform(turnedAt(building.plot.heading(), position));
    // createFromAsset has already dispatched and updated the flat transform, but before the
    // position was known. Both steps are repeated so that they take in the new transform.
    queue()->dispatchAll();
    updateFlatTransform(object);
    return object;
}

// Plays for as long as a float can express and is tied to the building by its number, the same one
// that createBuilding gives the building's object.
Components::Object* Objects::createConstructionEffect(const Database::Building& building)
{
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    if (config == nullptr) {
        return nullptr;
    }
    return createTownViewEffect(config->getConstructionEffect(building.type), building.plot,
                                std::numeric_limits<float>::max(), serialOf(&building));
}

// Unlike the construction effect this one lasts kShortEffectSeconds and is tied to no object, so
// it does not refer to the building that is going.
Components::Object* Objects::createDestructionEffect(const Database::Building& building)
{
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    if (config == nullptr) {
        return nullptr;
    }
    return createTownViewEffect(config->getDestructionEffect(building.type), building.plot, kShortEffectSeconds,
                                TownViewEffectComponent::kUnbound);
}

// Differs from the destruction effect in the configured asset only.
Components::Object* Objects::createPlacementEffect(const Database::Building& building)
{
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    if (config == nullptr) {
        return nullptr;
    }
    return createTownViewEffect(config->getPlacementEffect(building.type), building.plot, kShortEffectSeconds,
                                TownViewEffectComponent::kUnbound);
}

Components::Object* Objects::createTownViewEffect(const char* assetName, const Database::CollisionBox& placement,
                                                  float seconds, std::uint32_t relatedId)
{
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, assetName);
    if (!asset) {
        return nullptr;
    }
    // There is no record behind the effect, so its object is numbered after this component. The
    // component gets the placement and the duration; nothing here sets a transform.
    const auto logic = Core::makeRef<TownViewEffectComponent>(m_client, placement, seconds, relatedId);
    Components::Object* object =
        createFromAsset(serialOf(logic.get()), asset.get(), logic.get(), kTownViewEffectFlags, nullptr);
    if (auto* effects = componentOf<Components::EffectInterface>(object, Components::EffectInterface::kInterfaceName)) {
        // The emitters are switched on explicitly once the object is complete, the opposite of
        // createBuilding, which switches its smoke off.
        effects->setAllEmitting(true);
    }
    return object;
}

// The caller chooses the number, because others wait for messages about it: they must hear of the
// animation's end even when it never started.
Components::Object* Objects::createBuildingAnimation(std::uint32_t id, const char* assetName,
                                                     const char* animationName,
                                                     const Database::CollisionBox& placement, std::int32_t repeats,
                                                     std::uint32_t relatedId, std::uint16_t paletteValue)
{
    Core::MessageQueue* clientQueue = m_client != nullptr ? m_client->getMessageQueue() : nullptr;
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, assetName);
    // A missing asset is reported as an animation already removed, under the number the caller
    // chose. Without the two messages a building waiting for the end would go on waiting.
    if (!asset) {
        // The building waiting for its animation listens on this registry's queue, not the
        // client's: both hear that the animation is gone.
        const auto gone = Core::makeRef<ObjectMessage>(id, ObjectMessage::kRemoved);
        if (clientQueue != nullptr) {
            clientQueue->post(*gone);
        }
        post(*Core::makeRef<ObjectMessage>(id, ObjectMessage::kRemoved));
        return nullptr;
    }
    const auto logic = Core::makeRef<BuildingAnimationComponent>(m_client, placement, repeats, relatedId);
    Components::Object* object = createFromAsset(id, asset.get(), logic.get(), kBuildingAnimationFlags, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    setObjectPaletteValue(object, static_cast<float>(paletteValue));
    auto* puppeteer =
        componentOf<Components::PuppeteerInterface>(object, Components::PuppeteerInterface::kInterfaceName);
    // No puppeteer and an unknown motion name both end as -1, so the branch below may use the
    // puppeteer without testing it again.
    const std::int32_t motion = puppeteer != nullptr ? puppeteer->findMotion(animationName) : -1;
    if (motion == -1) {
        if (clientQueue != nullptr) {
            // The object exists by now, so its removal is requested instead of reported as done.
            // The request is only posted, so the object is still returned to the caller.
            clientQueue->post(*Core::makeRef<ObjectMessage>(id, ObjectMessage::kRemoveRequest));
        }
    } else {
        puppeteer->selectMotion(motion);
    }
    return object;
}

// Creates a citizen's or animal's object and also writes the drawn walking speed back into the
// citizen. An unknown kind is passed over silently when it comes from a record and raises an error
// otherwise.
Components::Object* Objects::create(CitizenBase& citizen, bool fromRecord)
{
    const std::int32_t kind = citizen.kind;
    if (kind < CitizenBase::kRich || kind >= CitizenBase::kFinished) {
        if (fromRecord) {
            return nullptr;
        }
        Core::raiseError(kErrorCode, kCitizenReportSource, kCitizenReportLine, "Client::Objects::create",
                         kUnknownCitizen);
    }
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    // Past this point the client is known to exist, and the code below uses m_client without
    // asking.
    if (config == nullptr) {
        return nullptr;
    }
    const ClientConfigData& data = config->data;
    const CitizenKind* entry = nullptr;
    const std::vector<CitizenKind>* list = nullptr;
    switch (kind) {
    case CitizenBase::kRich: list = &data.richCitizens; break;
    case CitizenBase::kWealthy: list = &data.wealthyCitizens; break;
    case CitizenBase::kPoor: list = &data.poorCitizens; break;
    case CitizenBase::kChild: list = &data.childCitizens; break;
    case CitizenBase::kSpecial: list = &data.specialCitizens; break;
    case CitizenBase::kRatCatcher: entry = &data.ratCatcher; break;
    case CitizenBase::kRat: entry = &data.rat; break;
    case CitizenBase::kDog: entry = &data.dog; break;
    default: entry = &data.pig; break;
    }
    if (list != nullptr) {
        // An empty list falls back on the rat's entry, and a variant past the end of the list on
        // its first entry. With three entries, variant 2 takes the last and variant 3 the first.
        // Either way entry is set from here on.
        if (list->empty()) {
            entry = &data.rat;
        } else {
            entry = citizen.variant < list->size() ? &(*list)[citizen.variant] : &list->front();
        }
    }

    // Scales the 32-bit number to 0 up to, but not including, 1. The registry's own generator
    // steps in when the client has none.
    Core::MT19937* generator = m_client->getRandom();
    const double u = static_cast<double>((generator != nullptr ? *generator : m_random).nextUInt32()) *
                     (1.0 / 4294967296.0);
    const double spread = entry->delta;
    // A delta of 0 stands for the default spread and gives a factor from 0.9 to 1.1. Otherwise the
    // factor lies between 1 - delta and 1 + delta: with delta 0.2 and u = 0.25 it is 1 - 0.2 + 0.1
    // = 0.9.
    const float factor = static_cast<float>(spread == 0.0 ? 0.9 + 0.2 * u : 1.0 - spread + 2.0 * spread * u);
    // The component receives the bare factor below, while the citizen stores the finished speed.
    // Setting it before createFromAsset matters, because place() already runs in there.
    citizen.speed = factor * entry->speed * CitizenBase::speedFactor();

    // Relies on the order of the kinds: rat and the animals after it must keep the higher values.
    // The answer selects the creation flags and the palette variant.
    const bool animal = kind >= CitizenBase::kRat;
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, entry->asset.c_str());
    const auto logic = Core::makeRef<CitizenComponent>(&citizen, m_client, factor,
                                                       static_cast<std::uint16_t>(entry->offset));
    Components::Object* object =
        createFromAsset(serialOf(&citizen), asset.get(), logic.get(), animal ? kAnimalFlags : kCitizenFlags, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    // The puppeteer can be fetched only now, after createFromAsset has added the skeleton. It may
    // be null for a model without motions.
    logic->setPuppeteer(
        componentOf<Components::PuppeteerInterface>(object, Components::PuppeteerInterface::kInterfaceName));
    if (animal) {
        applyPaletteVariant(entry->asset.c_str(), object);
    }
    return object;
}

} // namespace Client
