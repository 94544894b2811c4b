// The objects of convoys, cart trains and storms, of the sea battle's ships, obstacles and cannon
// balls, and of a siege's ram, soldiers and shots.
#include "client/View/Object/Objects.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/View/Object/BattleShipComponent.h"
#include "client/View/Object/ConvoyComponent.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/ObstacleComponent.h"
#include "client/View/Object/ProjectileComponent.h"
#include "client/View/Object/StormComponent.h"
#include "client/View/Object/TownConvoyComponent.h"
#include "client/View/Object/TownProjectileComponent.h"
#include "client/View/Object/TownRamComponent.h"
#include "client/View/Object/TownShipComponent.h"
#include "client/View/Object/TownSoldierComponent.h"
#include "client/View/Object/TownTrekComponent.h"
#include "client/View/Object/TrekComponent.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Attachments.h"
#include "components/EffectSystem.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Storm.h"
#include "database/Traders/Trader.h"
#include "platform/animation/Transform.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"

#include <string>
#include <vector>

namespace Client {

namespace {

using ObjectLookup::componentOf;
using ObjectLookup::lookUpAsset;
using ObjectLookup::rulesOf;

using Components::internName;

// Creation flags of the kinds.
constexpr std::uint32_t kConvoyFlags =
    Objects::kFlatList | Objects::kVisible | Objects::kInterpolator | Objects::kColour;
// The animals and the cart of a town cart train are both created with these flags. Compared with
// kConvoyFlags, kSharedSkeleton takes the place of kInterpolator, so neither part gets a
// BaseInterpolatorComponent.
constexpr std::uint32_t kTownTrekFlags =
    Objects::kFlatList | Objects::kVisible | Objects::kSharedSkeleton | Objects::kColour;
// Without kColour a storm gets no SelectionColor component, and createSeaStorm sets no palette
// value on it either.
constexpr std::uint32_t kStormFlags = Objects::kFlatList | Objects::kVisible | Objects::kInterpolator;
// Ships hang their guns themselves: only an owned ship has them.
constexpr std::uint32_t kBattleShipFlags = Objects::kFlatList | Objects::kVisible | Objects::kEffects |
                                           Objects::kInterpolator | Objects::kColour | Objects::kNoLocators;
// The battle ship's flags less kEffects, so no EffectComponent is built. kNoLocators has to stay:
// without it createFromAsset would hang up the assets of all locators, whoever owns the ship,
// before armShip could choose the guns.
constexpr std::uint32_t kTownShipFlags =
    Objects::kFlatList | Objects::kVisible | Objects::kInterpolator | Objects::kColour | Objects::kNoLocators;
// Without kFlatList an obstacle goes into the registry's grid when there is one and into the flat
// list otherwise. No interpolator is added.
constexpr std::uint32_t kObstacleFlags = Objects::kVisible;
// The storm's flags plus kEffects: a ball gets an EffectComponent as soon as its asset yields a
// mesh.
constexpr std::uint32_t kProjectileFlags =
    Objects::kFlatList | Objects::kVisible | Objects::kEffects | Objects::kInterpolator;
// kOwnSkeleton gives the ram a SkeletonComponent of its own, fed from the registry's
// m_motionRandom, where the soldiers below take their motions from the client's MotionManager.
constexpr std::uint32_t kRamFlags =
    Objects::kFlatList | Objects::kVisible | Objects::kInterpolator | Objects::kOwnSkeleton;
// With kSharedSkeleton an animated soldier has its logic component placed before the skeleton is
// added; see createFromAsset.
constexpr std::uint32_t kSoldierFlags =
    Objects::kFlatList | Objects::kVisible | Objects::kInterpolator | Objects::kSharedSkeleton;
// Pins the totals, so that giving a flag another value stops the build here. The sums also show
// single bits: a storm's 0x13 plus kColour, 0x40, is a convoy's 0x53, and kNoLocators, 0x80, makes
// that a town ship's 0xD3. kObstacleFlags is one flag and is left out.
static_assert(kConvoyFlags == 0x53 && kTownTrekFlags == 0x63 && kStormFlags == 0x13 && kBattleShipFlags == 0xDB &&
              kTownShipFlags == 0xD3 && kProjectileFlags == 0x1B && kRamFlags == 0x113 && kSoldierFlags == 0x33);

// The flags' palette values of a player's ships: in the sea battle and lying in town, and of the
// convoys at the berths.
constexpr std::uint32_t kShipFlagPalette = 24;
// Passed by createTownConvoy alone; createBattleShip and createTownShip pass kShipFlagPalette to
// the same armShip.
constexpr std::uint32_t kTownConvoyFlagPalette = 8;

// The cart of a town cart train hangs at the animals' node, following its position only.
constexpr const char* kTrainNode = "root";
constexpr std::uint32_t kCartKey = 0;

// A town trader's convoy in this state blockades a town: its owner class is then 3.
constexpr std::uint32_t kBlockadingState = 6;

// The asset name asked for when the static data or the client configuration cannot name a model.
constexpr const char* kFallbackAsset = "invalid";

// Null without a client or without its configuration. The result points into the ClientConfig and
// is not owned by the caller. Callers differ on null: the cart trains create nothing, while the
// ram, the soldiers and the siege's shots go on with kFallbackAsset.
const ClientConfigData* configOf(ClientData* client)
{
    const ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    return config != nullptr ? &config->data : nullptr;
}

// The battle and town model of the ship type; the fallback's name for a type the static data
// lacks.
std::string shipModel(ClientData* client, std::uint32_t type)
{
    const Shared::DataMgr* rules = rulesOf(client);
    // Missing static data and an unknown type both end in a null row, so callers need no check of
    // their own before asking for a model.
    const Shared::ShipTypeData* row = rules != nullptr ? rules->shipType(type) : nullptr;
    return row != nullptr ? row->battleAsset : kFallbackAsset;
}

// Worth calling only once createFromAsset has returned, because the skeleton components are added
// in there. The result can be null, for instance for an asset without motion graphs, and is handed
// on to the logic component as it is.
Components::PuppeteerInterface* puppeteerOf(const Components::Object* object)
{
    return componentOf<Components::PuppeteerInterface>(object, Components::PuppeteerInterface::kInterfaceName);
}

// The palette value of a ship or convoy, from its owner's kind: a blockading town trader 3,
// another town trader or a computer merchant 0, pirates 1, players 2. The palette material (a
// sea-map convoy's and a ship's sails) draws it in the owner's colour.
std::uint32_t ownerClass(const Database::Trader& owner, bool blockading)
{
    // The two named kinds are settled first, so the comparison with kLastPirateKind sees just the
    // remaining ones. Blockading matters to a town trader alone: a computer merchant's convoy in
    // the blockading state still gives 0, a player's still 2.
    switch (owner.kind) {
    case Database::Trader::kTownTrader:
        return blockading ? 3 : 0;
    case Database::Trader::kComputerMerchant:
        return 0;
    default:
        return owner.kind <= Database::Trader::kLastPirateKind ? 1 : 2;
    }
}

// Reads the blockade from the convoy's mode. A ship lying in town has no convoy to ask, so
// createTownShip calls the other overload with false.
std::uint32_t ownerClass(const Database::Convoy& convoy, const Database::Trader& owner)
{
    return ownerClass(owner, convoy.mode() == kBlockadingState);
}

// The guns of an owned ship's object: the model's locators, then the first of its "cannon0"
// child assets, as many as the ship has guns; a player's ship also flies flags.
void armShip(Objects& registry, Components::Object* object, const Components::Asset* asset,
                    const Database::Trader* owner, std::uint8_t cannons, std::uint32_t flagPalette)
{
    // Runs after createFromAsset and accepts its null result, so callers need not test first. A
    // ship without an owner stays without guns and flags.
    if (object == nullptr || asset == nullptr || owner == nullptr) {
        return;
    }
    ClientData* client = registry.client();
    Components::EffectSystem* effects = client != nullptr ? client->getEffectSystem() : nullptr;
    Components::AssetDatabase* assets = client != nullptr ? client->getAssetDatabase() : nullptr;
    auto* renderable =
        componentOf<Components::RenderableInterface>(object, Components::RenderableInterface::kInterfaceName);
    // The objects passed in were created with kNoLocators, so createFromAsset made no locator set
    // for them. It is made here, before the guns that hang on its locators are attached.
    if (effects != nullptr && renderable != nullptr) {
        effects->createLocatorSet(asset->name(), *renderable);
        if (assets != nullptr) {
            // The limit is the ship's own gun count: with cannons at 6, no more than six of the
            // model's gun locators are filled, however many it has.
            effects->attachLocatorAssets(asset->name(), client->getDevice(), *assets, *renderable,
                                         registry.cannonLocatorName(), cannons);
        }
    }
    // Flags do not depend on the effect system or on the mesh: a player's ship gets them even if
    // the block above was skipped.
    if (owner->kind >= Database::Trader::kHumanPlayer) {
        registry.attachFlags(asset->name(), object, flagPalette, true);
    }
}

} // namespace

// A convoy on the sea map is drawn as its leading ship, with the sea-map model of that ship's
// type. No convoy, no leading ship, no static data or an unknown type gives null; unlike the town
// and battle views, no fallback model is asked for here.
Components::Object* Objects::createConvoy(Database::Convoy* convoy)
{
    const Database::Ship* lead = convoy != nullptr ? convoy->leadShip() : nullptr;
    const Shared::DataMgr* rules = rulesOf(m_client);
    const Shared::ShipTypeData* type = lead != nullptr && rules != nullptr ? rules->shipType(lead->type()) : nullptr;
    if (type == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, type->seaMapAsset);
    const auto logic = Core::makeRef<ConvoyComponent>(m_client, convoy);
    Components::Object* object = createFromAsset(serialOf(convoy), asset.get(), logic.get(), kConvoyFlags, nullptr);
    // The palette value goes to the finished object. A convoy without an owner keeps whatever
    // value the object started with.
    if (object != nullptr && convoy->owner() != nullptr) {
        setObjectPaletteValue(object, static_cast<float>(ownerClass(*convoy, *convoy->owner())));
    }
    return object;
}

// The cart train on the sea map. It shares the convoys' creation flags but takes its model from
// the client configuration, so without a configuration or without the asset no object is made.
Components::Object* Objects::createTrek(Database::Trek* trek)
{
    const ClientConfigData* config = configOf(m_client);
    if (trek == nullptr || config == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, config->trekWmAsset);
    if (!asset) {
        return nullptr;
    }
    const auto logic = Core::makeRef<TrekComponent>(m_client, trek);
    Components::Object* object = createFromAsset(serialOf(trek), asset.get(), logic.get(), kConvoyFlags, nullptr);
    const Database::Trader* owner = trek->owner();
    // Any owner but the human player sets the value 0 explicitly; for the player's own train, and
    // for one without an owner, the value is left untouched. ownerClass is not consulted, so a
    // pirate's value of 1 does not occur here.
    if (object != nullptr && owner != nullptr && owner->kind != Database::Trader::kHumanPlayer) {
        setObjectPaletteValue(object, 0.0f);
    }
    return object;
}

// Builds two objects: the animals, which carry the record's number and the logic component, and
// the cart, which hangs at them through an attachment. The animals are returned; the cart is
// reached through the logic component and the attachment.
Components::Object* Objects::createTownTrek(Database::Trek* trek)
{
    const ClientConfigData* config = configOf(m_client);
    if (trek == nullptr || config == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> animals = lookUpAsset(m_client, config->trekOxenAsset);
    const Core::RefPtr<Components::Asset> cart = lookUpAsset(m_client, config->trekAsset);
    // Both models are required before anything is created, so a missing cart asset leaves no
    // animals behind in the registry.
    if (!animals || !cart) {
        return nullptr;
    }
    const auto logic = Core::makeRef<TownTrekComponent>(trek, m_client, this);
    const std::uint32_t id = serialOf(trek);
    Components::Object* object = createFromAsset(id, animals.get(), logic.get(), kTownTrekFlags, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    // createFromAsset has already called place() and dispatched the completion message by now, so
    // the logic component must manage both without its puppeteer.
    logic->setPuppeteer(puppeteerOf(object));
    const auto attachment = Core::makeRef<Components::BaseAttachment>(this);
    // The attachment has to belong to the animals before bindRenderable, which takes no argument
    // and so depends on the object it was added to. It must be bound before the cart is attached.
    object->addInterface(attachment.get());
    attachment->bindRenderable();
    // The cart has no record of its own and takes the number after the train's: a train numbered
    // 40 has the cart 41. That number must not be used for another object. If the cart cannot be
    // created, the animals are still returned, without anything trailing.
    if (Components::Object* trailing = createChild(kTownTrekFlags, cart.get(), anim::Transform::identity(), id + 1)) {
        attachment->attachObject(trailing, kTrainNode, kCartKey, Components::BaseAttachment::kIgnoreOwnerRotation,
                                 anim::Transform::identity());
        logic->setTrailing(trailing);
    }
    return object;
}

// fadeIn is passed through to the StormComponent and changes nothing in the creation itself.
Components::Object* Objects::createSeaStorm(Database::Storm* storm, bool fadeIn)
{
    if (storm == nullptr) {
        return nullptr;
    }
    const Shared::DataMgr* rules = rulesOf(m_client);
    // Without static data the fallback asset is asked for, so a storm still gets an object. The
    // explicit std::string gives both branches of the choice the same type.
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, rules != nullptr ? rules->seaMapMovement.stormAsset : std::string(kFallbackAsset));
    const auto logic = Core::makeRef<StormComponent>(storm, m_client, fadeIn);
    return createFromAsset(serialOf(storm), asset.get(), logic.get(), kStormFlags, nullptr);
}

// The object is numbered after the battle record, not after the ship, while model, guns and owner
// come from the ship. A record without a ship still gets an object: it asks for the model of
// kNoType and is left unarmed.
Components::Object* Objects::createBattleShip(Database::SeaBattleShip* record)
{
    if (record == nullptr) {
        return nullptr;
    }
    const Database::Ship* ship = record->ship();
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, shipModel(m_client, ship != nullptr ? ship->type() : Database::Ship::kNoType));
    const auto logic = Core::makeRef<BattleShipComponent>(record, m_client);
    Components::Object* object =
        createFromAsset(serialOf(record), asset.get(), logic.get(), kBattleShipFlags, nullptr);
    const Database::Convoy* convoy = ship != nullptr ? ship->convoy() : nullptr;
    // In battle the owner is found through the convoy. Without a convoy the ship gets neither guns
    // nor flags nor a palette value.
    if (convoy != nullptr) {
        armShip(*this, object, asset.get(), convoy->owner(), ship->cannonCount(), kShipFlagPalette);
        if (object != nullptr && convoy->owner() != nullptr) {
            setObjectPaletteValue(object, static_cast<float>(ownerClass(*convoy, *convoy->owner())));
        }
    }
    return object;
}

Components::Object* Objects::createObstacle(Database::SeaBattleObstacle* record)
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    // The type is signed, so negative values are refused before the cast, which would turn them
    // into huge indices. With four obstacle assets the types 0 to 3 pass and 4 is refused. A
    // record without a placement gets no object.
    if (record == nullptr || record->placement() == nullptr || rules == nullptr || record->obstacleType() < 0 ||
        static_cast<std::size_t>(record->obstacleType()) >= rules->obstacleAssets.size()) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, rules->obstacleAssets[static_cast<std::size_t>(record->obstacleType())].asset);
    const auto logic = Core::makeRef<ObstacleComponent>(record, m_client);
    return createFromAsset(serialOf(record), asset.get(), logic.get(), kObstacleFlags, nullptr);
}

Components::Object* Objects::createProjectile(Database::Projectile* record)
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    // The ammunition kind indexes the static data's table directly, so the range check must come
    // before the lookup below.
    if (record == nullptr || rules == nullptr || record->ammunition() >= rules->seaBattle.ammunition.size()) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, rules->seaBattle.ammunition[record->ammunition()].asset);
    const auto logic = Core::makeRef<ProjectileComponent>(record, m_client);
    return createFromAsset(serialOf(record), asset.get(), logic.get(), kProjectileFlags, nullptr);
}

// A convoy at its berth is shown as its leading ship, in the same model and with the same flags as
// in battle, but numbered after the convoy. The berth goes to the TownConvoyComponent.
Components::Object* Objects::createTownConvoy(Database::Convoy* convoy, const TownBerth& berth)
{
    const Database::Ship* lead = convoy != nullptr ? convoy->leadShip() : nullptr;
    if (lead == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, shipModel(m_client, lead->type()));
    const auto logic = Core::makeRef<TownConvoyComponent>(convoy, lead->type(), berth, m_client);
    Components::Object* object =
        createFromAsset(serialOf(convoy), asset.get(), logic.get(), kBattleShipFlags, nullptr);
    // The guns are the leading ship's, whereas the owner is the convoy's.
    armShip(*this, object, asset.get(), convoy->owner(), lead->cannonCount(), kTownConvoyFlagPalette);
    if (object != nullptr && convoy->owner() != nullptr) {
        setObjectPaletteValue(object, static_cast<float>(ownerClass(*convoy, *convoy->owner())));
    }
    return object;
}

// Position and heading go to the logic component; no transform is set here, since createFromAsset
// calls the component's place().
Components::Object* Objects::createTownShip(Database::Ship* ship, const anim::Vector4& position, float heading)
{
    if (ship == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, shipModel(m_client, ship->type()));
    const auto logic = Core::makeRef<TownShipComponent>(position, ship, heading, m_client);
    Components::Object* object = createFromAsset(serialOf(ship), asset.get(), logic.get(), kTownShipFlags, nullptr);
    // A ship lying in town sails in no convoy: its own owner arms it.
    armShip(*this, object, asset.get(), ship->owner(), ship->cannonCount(), kShipFlagPalette);
    // The plain owner class with no blockade, so a town trader's ship in town gives 0 and not 3.
    if (object != nullptr && ship->owner() != nullptr) {
        setObjectPaletteValue(object, static_cast<float>(ownerClass(*ship->owner(), false)));
    }
    return object;
}

Components::Object* Objects::createTownRam(Database::TownBattle* siege, const anim::Vector4& position, float heading)
{
    const ClientConfigData* config = configOf(m_client);
    if (siege == nullptr) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, config != nullptr ? config->ramAsset : std::string(kFallbackAsset));
    const auto logic = Core::makeRef<TownRamComponent>(position, siege, heading, m_client);
    // The number comes from the ram inside the siege record. createTownProjectile asks for the
    // same number to find its target, so the two must go on using the same member.
    Components::Object* object =
        createFromAsset(serialOf(&siege->ram()), asset.get(), logic.get(), kRamFlags, nullptr);
    if (object != nullptr) {
        logic->setPuppeteer(puppeteerOf(object));
    }
    return object;
}

Components::Object* Objects::createTownSoldier(Database::TownBattle* siege, std::uint16_t index,
                                               const anim::Vector4& position, float heading)
{
    const ClientConfigData* config = configOf(m_client);
    if (siege == nullptr || index >= siege->soldiers().size()) {
        return nullptr;
    }
    const Core::RefPtr<Components::Asset> asset =
        lookUpAsset(m_client, config != nullptr ? config->soldierAsset : std::string(kFallbackAsset));
    const auto logic = Core::makeRef<TownSoldierComponent>(position, siege, index, heading, m_client);
    // Numbered after the soldier's own entry in the siege, which is how createTownProjectile finds
    // the one shot at. The index has been checked against the soldiers above.
    Components::Object* object =
        createFromAsset(serialOf(&siege->soldiers()[index]), asset.get(), logic.get(), kSoldierFlags, nullptr);
    if (object != nullptr) {
        logic->setPuppeteer(puppeteerOf(object));
    }
    return object;
}

Components::Object* Objects::createTownProjectile(Database::TownBattle* siege, std::uint16_t index)
{
    // One index names both a defender and its tower entry, so it has to lie within both lists.
    if (siege == nullptr || index >= siege->defenders().size() || index >= siege->towers().size()) {
        return nullptr;
    }
    // The walker shot at: a soldier, or the ram for an index past the soldiers.
    const Database::TowerEntry& shot = siege->towers()[index];
    const void* target = &siege->ram();
    // With ten soldiers, index 9 is the last soldier, while 10 and above leave the target on the
    // ram.
    if (shot.index < siege->soldiers().size()) {
        target = &siege->soldiers()[shot.index];
    }
    const std::uint32_t targetId = serialOf(target);
    // A shot needs its target's object, because the logic component is given that object's number.
    // If the soldier or ram has none at the moment, no shot is created.
    if (find(targetId) == nullptr) {
        return nullptr;
    }
    const std::uint32_t kind = Shared::DbAccess::buildingStage(siege->defenders()[index].get());
    const ClientConfigData* config = configOf(m_client);
    // The defending building's stage picks the model. A stage past the end of the configured list,
    // or a missing configuration, gives the fallback name.
    const std::string name = config != nullptr && kind < config->projectileAssets.size()
                                 ? config->projectileAssets[kind]
                                 : std::string(kFallbackAsset);
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(m_client, name);
    const auto logic = Core::makeRef<TownProjectileComponent>(siege, index, m_client, this, targetId);
    // Numbered after the tower entry, so successive shots of one tower use the same number.
    return createFromAsset(serialOf(&shot), asset.get(), logic.get(), kProjectileFlags, nullptr);
}

} // namespace Client
