// Objects of convoys, cart trains and storms, of the sea battle and of a siege: the model, logic,
// components and id of each kind, the owner's colour, guns and flags, the cart of a town cart
// train, the target of a tower's shot, and the records refused.
#include "ObjectFixture.h"

#include "client/View/Object/BattleShipComponent.h"
#include "client/View/Object/ConvoyComponent.h"
#include "client/View/Object/ObstacleComponent.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/ProjectileComponent.h"
#include "client/View/Object/StormComponent.h"
#include "client/View/Object/TownConvoyComponent.h"
#include "client/View/Object/TownProjectileComponent.h"
#include "client/View/Object/TownRamComponent.h"
#include "client/View/Object/TownShipComponent.h"
#include "client/View/Object/TownSoldierComponent.h"
#include "client/View/Object/TownTrekComponent.h"
#include "client/View/Object/TrekComponent.h"
#include "components/Attachments.h"
#include "components/VisibleComponents.h"
#include "core/Vfs/ArrayBuffer.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Storm.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "render/Visibility/List.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Client::LogicInterface;
using Components::Object;

// The builder's flags a test sees on the object: flat list (0x1) and visible (0x2), effects
// (0x8), interpolator (0x10) and colour (0x40).
constexpr std::uint32_t kSeenFlags = 0x1 | 0x2 | 0x8 | 0x10 | 0x40;

// Index into the `shipTypes` table that `SetUp` sizes to two entries. Entry 0 is in range too but
// is given no asset names, so tests that need a visible ship use this one.
constexpr std::uint8_t kCog = 1;
// Far past the two-entry `shipTypes` table, so looking it up must fail.
constexpr std::uint8_t kUnknownShipType = 200;

// Holds the object registry under test and the records its objects are built from. The factory
// helpers hand out raw pointers, and the vectors below keep a reference to each record, so a
// pointer stays good until `TearDown`. Expected models are recognised by name, through the node
// that `model` plants and `modelOf` reads back.
class ShipObjectsTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        objects = Core::makeRef<Client::Objects>();
        objects->init(&client, true);

        // Two entries make types 0 and 1 valid, while 9 and 200, used further down, lie outside.
        // The battle and sea-map names differ so that a test can tell which of them a builder
        // picked.
        rules->shipTypes.resize(2);
        rules->shipTypes[kCog].battleAsset = "cog";
        rules->shipTypes[kCog].seaMapAsset = "cog_map";
        rules->seaMapMovement.stormAsset = "storm";
        // Valid obstacle types are 0 to 2 and the last one has a name. The refusal test steps just
        // outside with 3 and -1.
        rules->obstacleAssets.resize(3);
        rules->obstacleAssets[2].asset = "rock";
        // Ammunition kinds 0 and 1 exist, and kind 1 is the one with a model. Kind 2 is therefore
        // the first one refused.
        rules->seaBattle.ammunition.resize(2);
        rules->seaBattle.ammunition[1].asset = "ball";

        Client::ClientConfigData& data = parts->config.data;
        data.trekWmAsset = "trek_map";
        data.trekOxenAsset = "oxen";
        data.trekAsset = "cart";
        data.ramAsset = "ram";
        data.soldierAsset = "soldier";
        // Indexed by the ammunition kind of a tower's shot: kind 4 gives "musket_ball", and the
        // last valid index is 5. Kind 6 falls off the end and is used to reach the fallback.
        data.projectileAssets = {"bolt", "bolt", "arrow", "musket", "musket_ball", "cannon_ball"};

        // Each configured name needs a loaded asset, or its builder finds nothing. The fallback
        // "invalid" is left out on purpose of this list: tests that expect it make it themselves,
        // and `TreksNeedTheirAssetsToExist` runs without it.
        for (const char* name : {"cog", "cog_map", "storm", "rock", "ball", "trek_map", "oxen", "cart", "ram",
                                 "soldier", "bolt", "arrow", "musket", "musket_ball", "cannon_ball"}) {
            model(name);
        }
    }
    void TearDown() override
    {
        // The registry goes before the records, because its objects' logic components refer to
        // them.
        objects->shutdown();
        objects.reset();
        // A trader's `treks` list and the trek's reference to its owner keep each other alive, so
        // clearing the vectors alone would release neither. Emptying the list breaks the circle.
        for (const auto& trader : traders) {
            trader->treks.clear(); // each trek holds its owner
        }
        // The records live in the file tree's memory: gone before it.
        sieges.clear();
        // The order runs from records that refer to others towards those referred to: sieges
        // before their towers, battle ships before the ships they were made from, convoys before
        // their members, and the traders who own them last.
        buildings.clear();
        battleShips.clear();
        treks.clear();
        convoys.clear();
        ships.clear();
        traders.clear();
        // The base comes last because the records released above use memory that it takes down.
        ObjectFixture::TearDown();
    }

    // An asset of the name whose render mesh has a unit on "body" and a node named after the
    // asset (so an object shows which model it got), then the further nodes.
    Components::Asset* model(const std::string& name, const std::vector<std::string>& further = {})
    {
        // The position matters: "body" is node 0 and the asset's name is node 1, where `modelOf`
        // looks for it. Further nodes start at index 2.
        std::vector<std::string> nodes = {"body", name};
        nodes.insert(nodes.end(), further.begin(), further.end());
        // `addAsset` supplies the mesh, but the asset put in the database is a second one, parsed
        // from a small XML text so that it carries its own name. It takes over the mesh groups of
        // the first. `made` is a raw pointer, so it is read before the database entry is replaced
        // and not afterwards.
        const Components::Asset* made = addAsset(name.c_str(), nodes);
        const std::string text = "<Asset name=\"" + name + "\"/>";
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(text.begin(), text.end()));
        Core::RefPtr<Components::Asset> asset = Components::AssetDatabase::loadResource(*buffer);
        asset->meshGroups = made->meshGroups;
        // Calling `model` again with a name already in use replaces the entry. `ArmedShipTest`
        // relies on this to give "cog" its gun places, and the town trek test to give "oxen" a
        // root. The replacement must happen before the object is created.
        assets->assets[name] = asset;
        return asset.get();
    }

    // The name of the model an object was built of; empty without a render mesh.
    static std::string modelOf(const Object* object)
    {
        const Components::RenderableInterface* renderable = renderableOf(object);
        // Node 0 is "body" in each model made here and would tell nothing, so the name is read
        // from node 1. An object built from "cog_map" yields "cog_map".
        return renderable != nullptr && renderable->nodeCount() > 1 ? renderable->nodeName(1) : "";
    }

    // Works the builder's flags out again from the interfaces the finished object offers, so a
    // test checks the result and not the request. The bits outside `kSeenFlags` are never
    // reported, and the expected value has to be masked before the two are compared.
    std::uint32_t seenFlags(const Object* object) const
    {
        std::uint32_t flags = 0;
        if (const auto* visible = dynamic_cast<Components::VisibleInterface*>(
                object->findInterface(ObjectTest::intern("VisibleInterface")))) {
            flags |= 0x2;
            // Being visible is not enough for 0x1: the visible must also belong to this registry's
            // own list. Hence 0x1 never appears without 0x2.
            if (visible->visible() != nullptr && visible->visible()->owner() == objects->list()) {
                flags |= 0x1;
            }
        }
        if (object->findInterface(ObjectTest::intern("EffectInterface")) != nullptr) {
            flags |= 0x8;
        }
        if (object->findInterface(ObjectTest::intern("AnimatedInterface")) != nullptr) {
            flags |= 0x10;
        }
        if (object->findInterface(ObjectTest::intern("ColorInterface")) != nullptr) {
            flags |= 0x40;
        }
        return flags;
    }

    // The palette value travels in the `w` component of the selection colour. An object without a
    // colour gives -1, which no test expects, so a missing colour shows up as a failure and is not
    // mistaken for palette 0.
    static float paletteOf(const Object* object)
    {
        const Client::SelectionColor* colour = colourOf(object);
        return colour != nullptr ? colour->value().w : -1.0f;
    }

    Database::Trader* trader(std::uint32_t kind)
    {
        auto made = Core::makeRef<Database::Trader>();
        made->kind = kind;
        traders.push_back(made);
        return made.get();
    }
    // The owner set here is the ship's own. Ships in a convoy usually leave it null in these
    // tests, since there the owner comes from the convoy. `cannons` is the number of guns the
    // armed-ship tests expect to see hung.
    Database::Ship* ship(std::uint8_t type, Database::Trader* owner = nullptr, std::uint8_t cannons = 0)
    {
        auto made = Core::makeRef<Database::Ship>();
        made->setType(type);
        made->setOwner(owner);
        made->setValueByte(cannons);
        ships.push_back(made);
        return made.get();
    }
    // A convoy of the ships (which do not name it: no cycle to break).
    Database::Convoy* convoy(Database::Trader* owner, std::initializer_list<Database::Ship*> members)
    {
        auto made = Core::makeRef<Database::Convoy>();
        made->initialize(owner, nullptr, 0);
        // Members are added in the order given, and the list may be empty: `battleShip` needs a
        // convoy just for its owner, and the refusal test needs one without ships.
        for (Database::Ship* member : members) {
            made->addShip(member);
        }
        convoys.push_back(made);
        return made.get();
    }
    Database::Trek* trek(Database::Trader* owner)
    {
        auto made = Core::makeRef<Database::Trek>();
        made->initialize(owner, Database::Trek::kDefaultMode, nullptr, nullptr, 0);
        treks.push_back(made);
        return made.get();
    }
    // A sea-battle ship of a ship sailing in a convoy of the owner (none: a convoy without one).
    Database::SeaBattleShip* battleShip(std::uint8_t type, Database::Trader* owner, std::uint8_t cannons)
    {
        // The ship itself gets no owner, so any owner seen on the battle object must have been
        // found through the convoy.
        Database::Ship* sailing = ship(type, nullptr, cannons);
        // The convoy is left without members. The ship refers to the convoy but not the other way
        // round, so the two do not hold each other.
        sailing->setConvoy(convoy(owner, {}));
        auto made = Core::makeRef<Database::SeaBattleShip>();
        made->initialize(nullptr, sailing);
        battleShips.push_back(made);
        return made.get();
    }
    // A siege with the soldiers and one tower of the type and level per target index.
    Database::TownBattle* siege(std::uint32_t soldiers, std::uint8_t towerType, std::uint8_t towerLevel,
                                std::initializer_list<std::uint16_t> targets)
    {
        auto made = Core::makeRef<Database::TownBattle>();
        made->setWalkerCount(soldiers, 10);
        // The tower entries must exist before the loop below indexes `towers()` to set their
        // shots.
        made->setTowerCount(static_cast<std::uint32_t>(targets.size()));
        std::vector<Database::Building*> towers;
        // Counts through the tower entries in step with the targets: with {7, 1}, tower 0 aims at
        // 7 and tower 1 at 1. Target numbers run through the soldiers first and then the ram, so
        // in a siege of two soldiers 0 and 1 are soldiers and 2 is the ram.
        std::uint16_t shot = 0;
        for (const std::uint16_t target : targets) {
            auto tower = Core::makeRef<Database::Building>();
            tower->type = towerType;
            // Type and level together choose the ammunition kind: type 44 at level 1 shoots kind
            // 4. With an empty target list this loop does not run, and the type and level passed
            // in have no effect.
            tower->setState(towerLevel);
            buildings.push_back(tower);
            towers.push_back(tower.get());
            made->setTowerShot(made->towers()[shot++], 0, target);
        }
        // The siege is given raw pointers to the towers, while `buildings` holds the references
        // that keep them alive. The targets set above are still in place afterwards, as the
        // projectile tests depend on them.
        made->initialize(nullptr, nullptr, towers, 0, 0, false);
        sieges.push_back(made);
        return made.get();
    }

    // The registry under test. Besides creating objects it hands out their serials, finds them by
    // id and owns the flat list that `seenFlags` compares against.
    Core::RefPtr<Client::Objects> objects;
    std::vector<Core::RefPtr<Database::Trader>> traders;
    std::vector<Core::RefPtr<Database::Ship>> ships;
    std::vector<Core::RefPtr<Database::Convoy>> convoys;
    std::vector<Core::RefPtr<Database::Trek>> treks;
    std::vector<Core::RefPtr<Database::SeaBattleShip>> battleShips;
    std::vector<Core::RefPtr<Database::Building>> buildings;
    std::vector<Core::RefPtr<Database::TownBattle>> sieges;
};

// Each row builds its own records and object, and checks inside its lambda what is particular to
// its component, such as the record it points at. The loop at the end then checks what all kinds
// share: id, model, logic type and flags.
TEST_F(ShipObjectsTest, EachKindGetsItsModelLogicComponentsAndId)
{
    struct Made {
        Object* object;
        // An untyped address, because ids are not always taken from a whole record. The ram, a
        // soldier and a tower's shot are each numbered by their own entry inside the siege, so one
        // siege can have many objects.
        const void* idOf; // the record or entry whose serial is the object's id
    };
    struct Row {
        const char* name;
        std::function<Made()> make;
        const char* model;
        std::int32_t logicType;
        // The full set of builder flags, including bits a test cannot see. The loop masks them:
        // 0xDB becomes 0x5B, 0x63 becomes 0x43 and 0x113 becomes 0x13.
        std::uint32_t flags;
    };
    const anim::Vector4 spot{10.0f, 0.0f, -20.0f, 0.0f};
    const std::vector<Row> rows = {
        {"convoy",
         [&] {
             Database::Convoy* record = convoy(trader(1), {ship(kCog)});
             Object* object = objects->createConvoy(record);
             EXPECT_EQ(dynamic_cast<Client::ConvoyComponent*>(LogicInterface::of(object))->convoy(), record);
             return Made{object, record};
         },
         "cog_map", LogicInterface::kConvoy, 0x53},
        {"trek",
         [&] {
             Database::Trek* record = trek(nullptr);
             Object* object = objects->createTrek(record);
             EXPECT_EQ(dynamic_cast<Client::TrekComponent*>(LogicInterface::of(object))->trek(), record);
             return Made{object, record};
         },
         "trek_map", LogicInterface::kTrek, 0x53},
        {"town trek",
         [&] {
             Database::Trek* record = trek(nullptr);
             Object* object = objects->createTownTrek(record);
             EXPECT_EQ(dynamic_cast<Client::TownTrekComponent*>(LogicInterface::of(object))->trek(), record);
             return Made{object, record};
         },
         "oxen", LogicInterface::kTownTrek, 0x63},
        {"storm",
         [&] {
             auto record = Core::makeRef<Database::Storm>();
             Object* object = objects->createSeaStorm(record.get(), true);
             const auto* logic = dynamic_cast<Client::StormComponent*>(LogicInterface::of(object));
             EXPECT_EQ(logic->storm(), record.get());
             EXPECT_EQ(logic->alpha(), 0.0f); // fades in
             return Made{object, record.get()};
         },
         "storm", LogicInterface::kStorm, 0x13},
        {"battle ship",
         [&] {
             Database::SeaBattleShip* record = battleShip(kCog, nullptr, 0);
             Object* object = objects->createBattleShip(record);
             EXPECT_EQ(dynamic_cast<Client::BattleShipComponent*>(LogicInterface::of(object))->record(), record);
             return Made{object, record};
         },
         "cog", LogicInterface::kBattleShip, 0xDB},
        {"obstacle",
         [&] {
             auto record = Core::makeRef<Database::SeaBattleObstacle>();
             record->setValue(2);
             record->setRecord(Core::makeRef<Database::Storm>().get()); // placed
             Object* object = objects->createObstacle(record.get());
             EXPECT_EQ(dynamic_cast<Client::ObstacleComponent*>(LogicInterface::of(object))->record(), record.get());
             return Made{object, record.get()};
         },
         "rock", LogicInterface::kObstacle, 0x2},
        {"cannon ball",
         [&] {
             auto record = Core::makeRef<Database::Projectile>();
             record->initialize({}, nullptr, 1, {});
             Object* object = objects->createProjectile(record.get());
             EXPECT_EQ(dynamic_cast<Client::ProjectileComponent*>(LogicInterface::of(object))->record(), record.get());
             return Made{object, record.get()};
         },
         "ball", LogicInterface::kProjectile, 0x1B},
        {"town convoy",
         [&] {
             Database::Ship* lead = ship(kCog);
             // The first member is of type 0 and the second a cog, and the object must show the
             // cog. The type is therefore not simply that of the first ship, and picking type 0
             // would fail the model check as well, since that type has no battle asset.
             Database::Convoy* record = convoy(nullptr, {ship(0), lead});
             Client::TownBerth berth;
             berth.approach = {1.0f, 0.0f, 2.0f, 0.0f};
             berth.berth = spot;
             berth.startAtSea = true;
             Object* object = objects->createTownConvoy(record, berth);
             const auto* logic = dynamic_cast<Client::TownConvoyComponent*>(LogicInterface::of(object));
             EXPECT_EQ(logic->convoy(), record);
             EXPECT_EQ(logic->shipType(), kCog);
             EXPECT_EQ(logic->berth().berth.z, spot.z);
             EXPECT_TRUE(logic->berth().startAtSea);
             return Made{object, record};
         },
         "cog", LogicInterface::kTownConvoy, 0xDB},
        {"town ship",
         [&] {
             Database::Ship* record = ship(kCog);
             Object* object = objects->createTownShip(record, spot, 1.5f);
             const auto* logic = dynamic_cast<Client::TownShipComponent*>(LogicInterface::of(object));
             EXPECT_EQ(logic->ship(), record);
             EXPECT_EQ(logic->position().x, spot.x);
             EXPECT_EQ(logic->heading(), 1.5f);
             return Made{object, record};
         },
         "cog", LogicInterface::kTownShip, 0xD3},
        {"ram",
         [&] {
             // A ram needs no towers, so the target list is empty and the tower type and level are
             // unused.
             Database::TownBattle* record = siege(2, 42, 0, {});
             Object* object = objects->createTownRam(record, spot, 0.5f);
             const auto* logic = dynamic_cast<Client::TownRamComponent*>(LogicInterface::of(object));
             EXPECT_EQ(logic->siege(), record);
             EXPECT_EQ(logic->heading(), 0.5f);
             return Made{object, &record->ram()};
         },
         "ram", LogicInterface::kTownRam, 0x113},
        {"soldier",
         [&] {
             // With three soldiers, index 2 is the last valid one. The refusal test asks for the
             // same index in a siege of two.
             Database::TownBattle* record = siege(3, 42, 0, {});
             Object* object = objects->createTownSoldier(record, 2, spot, 0.25f);
             const auto* logic = dynamic_cast<Client::TownSoldierComponent*>(LogicInterface::of(object));
             EXPECT_EQ(logic->siege(), record);
             EXPECT_EQ(logic->index(), 2);
             return Made{object, &record->soldiers()[2]};
         },
         "soldier", LogicInterface::kTownSoldier, 0x33},
        {"tower's shot",
         [&] {
             // A fortified tower at level 1 shoots ammunition kind 4; its target is soldier 1.
             Database::TownBattle* record = siege(2, 44, 1, {7, 1});
             // The target must have its object before the shot is created, otherwise the shot is
             // refused. The shot made is that of tower 1. Tower 0 aims at 7, which is nobody in a
             // siege of two soldiers, so mixing up the towers would not go unnoticed.
             Object* target = objects->createTownSoldier(record, 1, spot, 0.0f);
             Object* object = objects->createTownProjectile(record, 1);
             const auto* logic = dynamic_cast<Client::TownProjectileComponent*>(LogicInterface::of(object));
             EXPECT_EQ(logic->siege(), record);
             EXPECT_EQ(logic->index(), 1);
             EXPECT_EQ(logic->registry(), objects.get());
             EXPECT_EQ(logic->targetId(), target->id());
             return Made{object, &record->towers()[1]};
         },
         "musket_ball", LogicInterface::kTownProjectile, 0x1B},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one registry and their objects pile up in it, so each id is also checked
        // while objects of other kinds are present.
        const Made made = row.make();
        ASSERT_NE(made.object, nullptr);
        EXPECT_EQ(made.object->id(), objects->serialOf(made.idOf));
        EXPECT_EQ(modelOf(made.object), row.model);
        ASSERT_NE(LogicInterface::of(made.object), nullptr);
        EXPECT_EQ(LogicInterface::of(made.object)->logicType(), row.logicType);
        EXPECT_EQ(seenFlags(made.object), row.flags & kSeenFlags);
    }
}

TEST_F(ShipObjectsTest, AConvoyTakesItsOwnersClassAsPaletteValue)
{
    struct Row {
        std::uint32_t kind;
        std::uint32_t state;
        float palette;
    };
    // Mode 6 matters for kind 0 alone, which then takes 3 instead of 0. Kinds 1, 4 and 7 are given
    // the same mode and keep 0, 1 and 2, which shows that the owner's kind is looked at before the
    // mode.
    const Row rows[] = {
        {0, 6, 3.0f}, {0, 3, 0.0f}, {1, 6, 0.0f}, {2, 0, 1.0f}, {4, 6, 1.0f}, {5, 0, 2.0f}, {7, 6, 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " state " << row.state);
        Database::Convoy* record = convoy(trader(row.kind), {ship(kCog)});
        // The mode has to be set before the object is created, because the palette is read from
        // the object straight after it is built.
        record->setMode(row.state);
        EXPECT_EQ(paletteOf(objects->createConvoy(record)), row.palette);
    }
    // Without an owner the colour keeps its own palette value.
    EXPECT_EQ(paletteOf(objects->createConvoy(convoy(nullptr, {ship(kCog)}))), 1.0f);
}

// The sea battle's ships and the ships in town take their owner's class as the sea map's convoys
// do, so that their sails show whose they are; a ship lying in town blockades nothing.
TEST_F(ShipObjectsTest, AShipInBattleOrInTownTakesItsOwnersClassAsPaletteValue)
{
    struct Row {
        const char* name;
        std::function<Object*()> make;
        float palette;
    };
    // A convoy in mode 6. With an owner of kind 0 this is the combination that gives palette 3 on
    // the sea map.
    const auto blockading = [&](std::uint32_t kind) {
        Database::Convoy* record = convoy(trader(kind), {ship(kCog)});
        record->setMode(6);
        return record;
    };
    // Differs from the fixture's `battleShip` in taking a ready convoy, so that the convoy's mode
    // can be set. The sailing ship is not added to the convoy's members, which again avoids a
    // circle of references.
    const auto inBattle = [&](Database::Convoy* sailingIn) {
        Database::Ship* sailing = ship(kCog);
        sailing->setConvoy(sailingIn);
        auto made = Core::makeRef<Database::SeaBattleShip>();
        made->initialize(nullptr, sailing);
        battleShips.push_back(made);
        return made.get();
    };
    // The owner is reached by different ways: through the sailing ship's convoy in battle, from
    // the convoy itself for a town convoy, and from the ship's own owner for a town ship. Kind 0
    // shows the difference: 3 with a convoy in mode 6, but 0 for a lone ship in town, which has no
    // convoy to take a mode from.
    const std::vector<Row> rows = {
        {"player's ship in battle", [&] { return objects->createBattleShip(battleShip(kCog, trader(5), 0)); }, 2.0f},
        {"pirate's ship in battle", [&] { return objects->createBattleShip(battleShip(kCog, trader(2), 0)); }, 1.0f},
        {"merchant's ship in battle", [&] { return objects->createBattleShip(battleShip(kCog, trader(1), 0)); }, 0.0f},
        {"blockader in battle", [&] { return objects->createBattleShip(inBattle(blockading(0))); }, 3.0f},
        {"ownerless ship in battle", [&] { return objects->createBattleShip(battleShip(kCog, nullptr, 0)); }, 1.0f},
        {"player's convoy in town", [&] { return objects->createTownConvoy(convoy(trader(7), {ship(kCog)}), {}); },
         2.0f},
        {"blockader in town", [&] { return objects->createTownConvoy(blockading(0), {}); }, 3.0f},
        {"pirate's ship in town", [&] { return objects->createTownShip(ship(kCog, trader(4)), {}, 0.0f); }, 1.0f},
        {"town trader's ship in town", [&] { return objects->createTownShip(ship(kCog, trader(0)), {}, 0.0f); },
         0.0f},
        {"ownerless ship in town", [&] { return objects->createTownShip(ship(kCog), {}, 0.0f); }, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paletteOf(row.make()), row.palette);
    }
}

// Treks use a scale of their own: an owner of kind 5 gives 1 here, where a convoy of the same
// owner gives 2. A trek without an owner also gives 1.
TEST_F(ShipObjectsTest, ATrekOfAnOwnerWhoIsNoPlayerTakesPaletteZero)
{
    EXPECT_EQ(paletteOf(objects->createTrek(trek(trader(1)))), 0.0f);
    EXPECT_EQ(paletteOf(objects->createTrek(trek(trader(3)))), 0.0f);
    EXPECT_EQ(paletteOf(objects->createTrek(trek(trader(5)))), 1.0f);
    EXPECT_EQ(paletteOf(objects->createTrek(trek(nullptr))), 1.0f);
}

// A ship model with three gun places and a flag place; the guns and the flag are small models.
class ArmedShipTest : public ShipObjectsTest {
protected:
    void SetUp() override
    {
        ShipObjectsTest::SetUp();
        // Replaces the plain "cog" made by the base. The lantern sits between the second and third
        // gun places, so counting places by position instead of by name would hang a lantern in
        // place of a gun. The flag has a place of its own, with a different prefix.
        model("cog", {"asset_cannon0_1", "asset_cannon0_2", "asset_lantern_1", "asset_cannon0_3", "spawn_flag_1"});
        // Each of these small models has a single unit, so one gun hung on the ship adds exactly
        // one to its unit count.
        model("cannon0");
        model("lantern");
        model("flag");
    }

    static std::uint32_t unitCount(const Object* object) { return renderableOf(object)->unitCount(); }
    // Returns whatever is attached to the object, without checking that it is a flag; the test
    // does that by model name. An object without attachments gives an empty list, not a failure.
    static std::vector<const Object*> flagsOf(const Object* object)
    {
        std::vector<const Object*> flags;
        if (const auto* attachment = dynamic_cast<const Components::BaseAttachment*>(
                object->findInterface(ObjectTest::intern("AttachmentsInterface")))) {
            for (const auto& entry : attachment->entries()) {
                flags.push_back(entry.object.get());
            }
        }
        return flags;
    }
};

TEST_F(ArmedShipTest, AnOwnedShipCarriesAsManyGunsAsItHasAndAPlayersShipFliesFlags)
{
    struct Row {
        const char* name;
        std::function<Object*()> make;
        std::uint32_t guns;
        float flagPalette; // 0: no flags
    };
    // Guns need an owner, and their number is the smaller of the ship's cannons and the model's
    // places: nine cannons on three places give three. Flags need a player as owner and do not
    // depend on the guns, since a player's battle ship without cannons still flies one. In a town
    // convoy the cannons come from the member ship and the owner from the convoy.
    const std::vector<Row> rows = {
        {"battle ship without an owner", [&] { return objects->createBattleShip(battleShip(kCog, nullptr, 2)); }, 0,
         0.0f},
        {"battle ship of a merchant", [&] { return objects->createBattleShip(battleShip(kCog, trader(1), 2)); }, 2,
         0.0f},
        {"battle ship of a player", [&] { return objects->createBattleShip(battleShip(kCog, trader(5), 2)); }, 2,
         24.0f},
        {"more guns than places", [&] { return objects->createBattleShip(battleShip(kCog, trader(1), 9)); }, 3, 0.0f},
        {"no guns", [&] { return objects->createBattleShip(battleShip(kCog, trader(5), 0)); }, 0, 24.0f},
        {"player's convoy in town",
         [&] { return objects->createTownConvoy(convoy(trader(5), {ship(kCog, nullptr, 1)}), {}); }, 1, 8.0f},
        {"ownerless convoy in town",
         [&] { return objects->createTownConvoy(convoy(nullptr, {ship(kCog, nullptr, 1)}), {}); }, 0, 0.0f},
        {"player's ship in town", [&] { return objects->createTownShip(ship(kCog, trader(6), 3), {}, 0.0f); }, 3,
         24.0f},
        {"merchant's ship in town", [&] { return objects->createTownShip(ship(kCog, trader(1), 3), {}, 0.0f); }, 3,
         0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Object* object = row.make();
        ASSERT_NE(object, nullptr);
        // One unit of the ship's own, one per gun; the lantern is never hung.
        EXPECT_EQ(unitCount(object), 1 + row.guns);
        const std::vector<const Object*> flags = flagsOf(object);
        if (row.flagPalette == 0.0f) {
            EXPECT_TRUE(flags.empty());
        } else {
            ASSERT_EQ(flags.size(), 1u);
            EXPECT_EQ(modelOf(flags[0]), "flag");
            EXPECT_EQ(paletteOf(flags[0]), row.flagPalette);
            // The flag is an object with its own visible, so being attached to a ship does not put
            // it on the list by itself.
            EXPECT_EQ(seenFlags(flags[0]) & 0x1, 0x1u) << "on the flat list";
        }
    }
}

TEST_F(ArmedShipTest, AShipWithoutAnOwnerLeavesItsModelsLocatorsUnbuilt)
{
    // The ownerless ship must come first. Locators are looked up by model name, so once an owned
    // ship has had them built for "cog" the null check could no longer show anything.
    objects->createBattleShip(battleShip(kCog, nullptr, 2));
    EXPECT_EQ(effects->locatorSet("cog"), nullptr);
    objects->createBattleShip(battleShip(kCog, trader(1), 2));
    EXPECT_NE(effects->locatorSet("cog"), nullptr);
}

TEST_F(ShipObjectsTest, ATownTrekHangsItsCartAtTheAnimalsRootUnderTheNextId)
{
    // The base's "oxen" has no such node. Here "root" lands at index 2, after "body" and "oxen",
    // and the attachment entry must point at it.
    model("oxen", {"root"});
    Database::Trek* record = trek(trader(5));
    Object* animals = objects->createTownTrek(record);
    ASSERT_NE(animals, nullptr);
    const std::uint32_t id = objects->serialOf(record);
    EXPECT_EQ(animals->id(), id);
    // The cart has no record of its own to take a serial from, so it uses the number after the
    // trek's. Code that hands out ids must keep that number free for it.
    Object* cart = objects->find(id + 1);
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(modelOf(cart), "cart");
    EXPECT_EQ(seenFlags(cart), 0x63u & kSeenFlags);
    EXPECT_EQ(dynamic_cast<Client::TownTrekComponent*>(LogicInterface::of(animals))->trailing(), cart);
    // The logic sits on the animals alone, and it reaches the cart through `trailing()`.
    EXPECT_EQ(LogicInterface::of(cart), nullptr);

    const auto* attachment = dynamic_cast<const Components::BaseAttachment*>(
        animals->findInterface(ObjectTest::intern("AttachmentsInterface")));
    ASSERT_NE(attachment, nullptr);
    ASSERT_EQ(attachment->entries().size(), 1u);
    const Components::BaseAttachment::Entry& entry = attachment->entries()[0];
    EXPECT_EQ(entry.object.get(), cart);
    EXPECT_EQ(entry.flags, Components::BaseAttachment::kIgnoreOwnerRotation);
    EXPECT_EQ(std::string(renderableOf(animals)->nodeName(static_cast<std::uint32_t>(entry.node))), "root");
}

TEST_F(ShipObjectsTest, ATowersShotNeedsTheObjectOfTheWalkerItAimsAt)
{
    // Two soldiers; the shot of tower 0 aims at soldier 1, that of tower 1 past the soldiers at
    // the ram.
    Database::TownBattle* record = siege(2, 42, 0, {1, 2});
    // Neither soldier 1 nor the ram has an object yet, so both shots are refused although the
    // siege record is complete.
    EXPECT_EQ(objects->createTownProjectile(record, 0), nullptr);
    EXPECT_EQ(objects->createTownProjectile(record, 1), nullptr);

    Object* soldier = objects->createTownSoldier(record, 1, {}, 0.0f);
    Object* ram = objects->createTownRam(record, {}, 0.0f);
    Object* atSoldier = objects->createTownProjectile(record, 0);
    Object* atRam = objects->createTownProjectile(record, 1);
    ASSERT_NE(atSoldier, nullptr);
    ASSERT_NE(atRam, nullptr);
    // The shot remembers its target by object id, which is why the target's object has to exist
    // when the shot is created.
    EXPECT_EQ(dynamic_cast<Client::TownProjectileComponent*>(LogicInterface::of(atSoldier))->targetId(), soldier->id());
    EXPECT_EQ(dynamic_cast<Client::TownProjectileComponent*>(LogicInterface::of(atRam))->targetId(), ram->id());

    // The target gone, the shot is made anew for nothing.
    ASSERT_TRUE(objects->destroy(atSoldier));
    // Both the shot and its target are removed, so the next call has to build the shot from the
    // start and look for soldier 1 again.
    ASSERT_TRUE(objects->destroy(soldier));
    EXPECT_EQ(objects->createTownProjectile(record, 0), nullptr);
}

TEST_F(ShipObjectsTest, AShotOfAKindPastTheConfiguredListTakesTheFallback)
{
    model("invalid");
    // A tower of another type shoots kind 6, past the six configured names.
    Database::TownBattle* record = siege(1, 31, 0, {0});
    // Without this soldier the result would be null for want of a target, and the fallback model
    // would never be reached.
    objects->createTownSoldier(record, 0, {}, 0.0f);
    Object* shot = objects->createTownProjectile(record, 0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(modelOf(shot), "invalid");
}

TEST_F(ShipObjectsTest, AShipTypeTheStaticDataLacksShowsTheFallbackModel)
{
    model("invalid");
    // Battle and town ships of an unknown type are still shown, by the fallback. A sea-map convoy
    // of an unknown type is refused instead, as the next test checks with type 9.
    EXPECT_EQ(modelOf(objects->createBattleShip(battleShip(kUnknownShipType, nullptr, 0))), "invalid");
    EXPECT_EQ(modelOf(objects->createTownShip(ship(kUnknownShipType), {}, 0.0f)), "invalid");
}

TEST_F(ShipObjectsTest, RecordsOutsideTheStaticTablesOrWithoutWhatTheirObjectNeedsAreRefused)
{
    model("invalid"); // even the fallback is not taken
    // Returns a counted reference and not a raw pointer: in the rows the temporary lives until the
    // end of the create call, so the record is still there while the builder reads it.
    const auto obstacle = [](std::int16_t type, bool placed) {
        auto record = Core::makeRef<Database::SeaBattleObstacle>();
        record->setValue(type);
        if (placed) {
            record->setRecord(Core::makeRef<Database::Storm>().get());
        }
        return record;
    };
    const auto projectile = [](std::uint8_t kind) {
        auto record = Core::makeRef<Database::Projectile>();
        record->initialize({}, nullptr, kind, {});
        return record;
    };
    struct Row {
        const char* name;
        std::function<Object*()> make;
    };
    // The indices lie right at the edges where possible: obstacle 3 of a table of three, cannon
    // ball 2 of two, soldier 2 of two, and tower 1 where there is one tower. The values -1 and 255
    // cover the ends of the signed and the unsigned type, where a careless conversion or
    // comparison would let them through.
    const std::vector<Row> rows = {
        {"convoy without ships", [&] { return objects->createConvoy(convoy(trader(1), {})); }},
        {"convoy of an unknown type", [&] { return objects->createConvoy(convoy(trader(1), {ship(9)})); }},
        {"convoy of no type",
         [&] { return objects->createConvoy(convoy(trader(1), {ship(Database::Ship::kNoType)})); }},
        {"no convoy", [&] { return objects->createConvoy(nullptr); }},
        {"town convoy without ships", [&] { return objects->createTownConvoy(convoy(nullptr, {}), {}); }},
        {"obstacle past the table", [&] { return objects->createObstacle(obstacle(3, true).get()); }},
        {"obstacle of a negative type", [&] { return objects->createObstacle(obstacle(-1, true).get()); }},
        {"obstacle not placed", [&] { return objects->createObstacle(obstacle(2, false).get()); }},
        {"cannon ball past the table", [&] { return objects->createProjectile(projectile(2).get()); }},
        {"cannon ball of the last kind byte", [&] { return objects->createProjectile(projectile(255).get()); }},
        {"soldier past the list", [&] { return objects->createTownSoldier(siege(2, 42, 0, {}), 2, {}, 0.0f); }},
        {"shot past the towers", [&] { return objects->createTownProjectile(siege(2, 42, 0, {0}), 1); }},
        {"no storm", [&] { return objects->createSeaStorm(nullptr, false); }},
        {"no siege", [&] { return objects->createTownRam(nullptr, {}, 0.0f); }},
        {"no trek", [&] { return objects->createTrek(nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the row runs, so a builder that registers an object and then gives up is
        // caught even though it returns null.
        const std::size_t before = objects->size();
        EXPECT_EQ(row.make(), nullptr);
        EXPECT_EQ(objects->size(), before);
    }
}

TEST_F(ShipObjectsTest, TreksNeedTheirAssetsToExist)
{
    // No fallback in the database: a missing name gives nothing.
    parts->config.data.trekWmAsset = "missing";
    EXPECT_EQ(objects->createTrek(trek(nullptr)), nullptr);
    parts->config.data.trekAsset = "missing";
    EXPECT_EQ(objects->createTownTrek(trek(nullptr)), nullptr);
    // The cart's name is put back so that the next refusal can come from the missing animals
    // alone.
    parts->config.data.trekAsset = "cart";
    parts->config.data.trekOxenAsset = "missing";
    EXPECT_EQ(objects->createTownTrek(trek(nullptr)), nullptr);
    // A town trek consists of two objects. Whichever of the two lacks its asset, the other must
    // not stay behind in the registry.
    EXPECT_EQ(objects->size(), 0u);
}

} // namespace
