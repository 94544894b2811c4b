// The objects of the town view made by the registry: buildings with their asset rules, critters,
// flags and tint, the building cursor, the one construction-site object, the short-lived effects,
// building animations with their messages, and the citizens' bodies with their speeds.
#include "ObjectFixture.h"

#include "client/Ui/Observation.h"
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/CitizenBase.h"
#include "client/View/Object/CitizenComponent.h"
#include "client/View/Object/CursorComponent.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "components/Attachments.h"
#include "components/EffectComponent.h"
#include "components/SkeletonComponent.h"
#include "components/VisibleComponents.h"
#include "core/Hash.h"
#include "core/Messaging/MessageQueue.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace {

using Client::LogicInterface;
using Client::Objects;
using Components::Object;
using ObjectTest::intern;

constexpr std::uint8_t kRegion = 2;      // the shown town's
constexpr std::uint8_t kOtherRegion = 3; // a building's own town's

class ObjectsCreateTownTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // Two variants per building type and three decorations, "b<type>_<variant>" in the shown
        // town's region and "c<type>_<variant>" in the other; the eight construction sites.
        Shared::BuildingData& buildings = rules->buildings;
        // Type t starts at entry 2t of the variant lists, so type 5 starts at 10 and its variant 1
        // is entry 11, which holds "b5_1" or "c5_1".
        for (std::size_t type = 0; type <= Shared::BuildingData::kTypes; ++type) {
            buildings.variantStart[type] = static_cast<std::uint16_t>(type * 2);
        }
        // This end mark replaces the loop's value: fifty types with two variants and one type with
        // three make 103 entries, the length of the lists filled below. Change the counts in both
        // places together.
        buildings.variantStart[Shared::BuildingData::kTypes] = 50 * 2 + 3;
        // Both regions are filled in the same order, so one index means the same type and variant
        // in either list and the region alone decides between "b" and "c".
        for (std::uint32_t type = 0; type <= 50; ++type) {
            for (int variant = 0; variant < (type < 50 ? 2 : 3); ++variant) {
                const std::string suffix = std::to_string(type) + "_" + std::to_string(variant);
                buildings.variants[kRegion].push_back({intern(("b" + suffix).c_str())});
                buildings.variants[kOtherRegion].push_back({intern(("c" + suffix).c_str())});
            }
        }
        for (std::size_t site = 0; site < Shared::BuildingData::kSites; ++site) {
            buildings.siteAsset[site] = "site" + std::to_string(site);
        }
        // Names left out here, such as "site7" or "b5_0", are still asked for by some tests, which
        // expect an object all the same while "invalid" exists. Tests that want creation to fail
        // erase "invalid" first.
        for (const char* name : {"invalid", "b5_1", "b19_0", "b21_0", "b23_0", "b24_1", "b24_2", "c5_1", "site0",
                                 "site1", "site5"}) {
            addAsset(name, {"root", "body"});
        }
        // Among the building variants this one alone gets a motion graph, which makes type 6 the
        // animated building of the tests.
        animated = addAsset("b6_0", {"root", "body"});
        animate(animated, {"idle", "work"});

        // A building without a town of its own takes its region from this observed town, so a test
        // can change the region here before it creates the building.
        town = Core::makeRef<Database::Town>();
        town->region = kRegion;
        parts->stateMgr.observation().observeTown(town.get());

        // The client's queue is not the registry's own queue(). The building animation test
        // listens on both and expects different messages on each.
        clientQueue = Core::makeRef<Core::MessageQueue>();
        client.messageQueue = clientQueue.get();
        objects = Core::makeRef<Objects>();
        // With true the registry is expected to have a grid beside its flat list; the tests
        // compare the owner of a visible entry against the two.
        objects->init(&client, true);
    }
    void TearDown() override
    {
        // The connections belong to the client's queue and the registry's queue, so they are
        // dropped while both queues still exist. The registry is shut down before the queue and
        // the town it was set up with are let go.
        connections.clear();
        objects->shutdown();
        objects.reset();
        clientQueue.reset();
        town.reset();
        ObjectFixture::TearDown();
    }

    // Gives the asset one motion graph that starts at the first name and has a node per name. The
    // place in the list is the motion's number: with {"idle", "hammer"} the test expects "hammer"
    // to run as motion 1.
    static void animate(Components::Asset* asset, const std::vector<const char*>& motions)
    {
        Components::MotionGraph graph;
        graph.start = intern(motions.front());
        for (const char* motion : motions) {
            Components::MotionNode node;
            node.name = intern(motion);
            // The node carries the interned name, while its animation is identified by the hash of
            // the same name; both have to come from one string to match.
            node.animations.push_back({Core::hashString(0, motion), 1.0f});
            graph.nodes.push_back(node);
        }
        asset->motionGraphs.push_back(graph);
    }

    // A finished building of the type and level on a plot at (x, z) turned by the heading.
    Core::RefPtr<Database::Building> building(std::uint8_t type, std::uint8_t level = 0, float x = 100.0f,
                                              float z = -200.0f, float heading = 0.0f)
    {
        // The record has no construction, town or office yet. Tests set these before they hand it
        // to the registry, because the asset and the attachments are chosen at creation.
        auto made = Core::makeRef<Database::Building>();
        made->type = type;
        made->setState(level);
        made->plot.setFromPoseDefault({x, z, heading});
        return made;
    }
    // The counter is the work still pending. A counter of 0 leaves a construction on the record
    // that the registry must treat as finished, which is not the same as having no construction.
    static void startConstruction(Database::Building& record, std::uint16_t counter)
    {
        record.construction = Database::BuildingConstruction::create();
        record.construction->setCounter(counter);
    }

    template <class T>
    static T* component(const Object* object, const char* interfaceName)
    {
        // Null comes back for a null object, for an interface that is not there and for one of
        // another type, so an expectation of null does not tell these apart.
        return object != nullptr ? dynamic_cast<T*>(object->findInterface(intern(interfaceName))) : nullptr;
    }
    static Components::VisibleInterface* visibleOf(const Object* object)
    {
        return component<Components::VisibleInterface>(object, "VisibleInterface");
    }
    static Components::PuppeteerInterface* puppeteerOf(const Object* object)
    {
        return component<Components::PuppeteerInterface>(object, Components::PuppeteerInterface::kInterfaceName);
    }
    static const Components::BaseAttachment* attachmentOf(const Object* object)
    {
        // The interface is looked up under the name of AttachmentsInterface but cast to
        // BaseAttachment, which is where the tests read the count and the entries.
        return component<Components::BaseAttachment>(object, Components::AttachmentsInterface::kInterfaceName);
    }

    // Keeps the values of the object messages of the id posted on the queue.
    void listen(Core::MessageQueue* queue, std::uint32_t id, std::vector<std::uint32_t>& values)
    {
        // The queue is given the address of the listener, so the listeners live in a deque: adding
        // one at its end leaves the earlier ones in place, whereas a vector could move them when
        // it grows.
        Listener& listener = listeners.emplace_back(Listener{&values});
        // The reference is stored so that the connection lasts until TearDown; nothing else in the
        // fixture holds it.
        connections.push_back(queue->connect(id, &listener, &Listener::onMessage));
    }
    struct Listener {
        std::vector<std::uint32_t>* values;
        void onMessage(const Core::Message& message)
        {
            // The cast is unchecked. It holds because listen is called only with ids of
            // ObjectMessage, and a listener for another message type would need its own handler.
            values->push_back(static_cast<const Client::ObjectMessage&>(message).value);
        }
    };

    Components::Asset* animated = nullptr;
    Core::RefPtr<Database::Town> town;
    Core::RefPtr<Core::MessageQueue> clientQueue;
    Core::RefPtr<Objects> objects;
    std::deque<Listener> listeners;
    std::vector<Core::MessageQueue::ConnectionRef> connections;
};

TEST_F(ObjectsCreateTownTest, ABuildingShowsTheAssetOfItsTypeLevelAndRegionOrItsConstructionSite)
{
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t level;
        int counter; // work pending on the site; -1 for no site
        // Written to the record's valueA. With 1 the building shows its finished asset even though
        // its counter still says 5.
        std::uint32_t completion;
        bool ownTown;
        const char* expected;
    };
    // Without work pending the level picks the variant: level 7 of type 5, which has variants 0
    // and 1, ends at "b5_1". With work pending the type picks the site, except that a church above
    // level 0 keeps its own asset, one level lower: level 2 gives "b24_1".
    const std::vector<Case> cases = {
        {"finished, the shown town's region", 5, 1, -1, 0, false, "b5_1"},
        {"finished, its own town's region", 5, 1, -1, 0, true, "c5_1"},
        {"a level beyond the variants takes the last", 5, 7, -1, 0, false, "b5_1"},
        {"site without work left", 23, 0, 0, 0, false, "b23_0"},
        {"site finished already", 23, 0, 5, 1, false, "b23_0"},
        {"production building being built", 5, 0, 5, 0, false, "site0"},
        {"town hall", 23, 0, 5, 0, false, "site7"},
        {"shipyard", 25, 0, 5, 0, false, "site6"},
        {"tavern", 26, 0, 5, 0, false, "site5"},
        {"builder", 29, 0, 5, 0, false, "site5"},
        {"school", 39, 0, 5, 0, false, "site0"},
        {"gate", 41, 0, 5, 0, false, "site2"},
        {"tower", 44, 0, 5, 0, false, "site4"},
        {"wall", 46, 0, 5, 0, false, "site3"},
        {"office", 47, 0, 5, 0, false, "site5"},
        {"housing", 49, 0, 5, 0, false, "site0"},
        {"church at level 0", 24, 0, 5, 0, false, "site1"},
        {"church upgrade shows the level below", 24, 2, 5, 0, false, "b24_1"},
    };
    // This town's region differs from the observed town's, so "c5_1" can only come from the
    // building's own town taking precedence.
    auto own = Core::makeRef<Database::Town>();
    own->region = kOtherRegion;
    std::vector<Core::RefPtr<Database::Building>> made;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Core::RefPtr<Database::Building> record = building(each.type, each.level);
        // Here 0 has to start a construction and -1 must not, hence the test for at least 0 and
        // not for above 0.
        if (each.counter >= 0) {
            startConstruction(*record, static_cast<std::uint16_t>(each.counter));
        }
        record->valueA = each.completion;
        if (each.ownTown) {
            record->town = own;
        }
        Object* object = objects->createBuilding(record.get());
        ASSERT_NE(object, nullptr);
        // Looks at the last name asked for. The church upgrade also makes a construction site, so
        // that case holds only if the site's asset is asked for before the church's own.
        EXPECT_EQ(assets->asked.back(), each.expected);
        // The serial is tied to the address of the record, so the object of a building can be
        // found again from the record alone, as the loop at the end does.
        EXPECT_EQ(object->id(), objects->serialOf(record.get()));
        auto* logic = dynamic_cast<Client::BuildingComponent*>(LogicInterface::of(object));
        ASSERT_NE(logic, nullptr);
        EXPECT_EQ(logic->record(), record.get());
        // The objects stay in the registry until all cases have run, so their records must live as
        // long. A freed record's address could be given to the next one, which would then get the
        // same serial.
        made.push_back(record);
    }
    for (const auto& record : made) {
        // The object goes first, while its record still has the town it was created with; the town
        // is cleared from the record afterwards.
        objects->destroyById(objects->serialOf(record.get()));
        record->town.reset();
    }
}

TEST_F(ObjectsCreateTownTest, TheChurchUpgradeStandsBesideOneSiteThatGoesWhenTheChurchIsDone)
{
    // Level 2 with work pending is an upgrade, so the church keeps a body of its own and the
    // scaffold has to be a second object beside it.
    Core::RefPtr<Database::Building> church = building(24, 2, 60.0f, -80.0f, 0.5f);
    startConstruction(*church, 9);
    ASSERT_NE(objects->createBuilding(church.get()), nullptr);
    const Object* site = objects->find(Objects::kConstructionSiteId);
    ASSERT_NE(site, nullptr);
    // The component is found under the general colour name, and the cast then makes sure that it
    // is a SelectionColor.
    EXPECT_EQ(component<Client::SelectionColor>(site, "ColorInterface") != nullptr, true) << "flags 0x42";
    EXPECT_EQ(visibleOf(site)->visible()->owner(), objects->grid());

    // Rebuilt for the next stage: still one site.
    objects->destroyById(objects->serialOf(church.get()));
    // The construction with its counter of 9 stays on the record, so the church is still being
    // built at the new level.
    church->setState(3);
    ASSERT_NE(objects->createBuilding(church.get()), nullptr);
    // The size counts each object of the registry, so a scaffold left over from the first stage
    // under another id would make it 3.
    EXPECT_EQ(objects->size(), 2u) << "the church and one site";

    objects->destroyById(objects->serialOf(church.get()));
    // The construction object remains and just its counter drops to 0. Creating the church in this
    // state must also take away the site made for the earlier stage.
    church->construction->setCounter(0);
    ASSERT_NE(objects->createBuilding(church.get()), nullptr);
    EXPECT_EQ(objects->find(Objects::kConstructionSiteId), nullptr) << "the finished church removes the site";
    EXPECT_EQ(objects->size(), 1u);
}

TEST_F(ObjectsCreateTownTest, TheConstructionSiteIsOneObjectWithIdZeroOnTheLatestPlot)
{
    Core::RefPtr<Database::Building> first = building(24, 0, 10.0f, -20.0f, 0.0f);
    Core::RefPtr<Database::Building> second = building(24, 0, 40.0f, -50.0f, 1.0f);
    // The two plots differ in place and heading, so the checks below show which of the calls the
    // remaining site belongs to.
    ASSERT_NE(objects->createConstructionSite(*first), nullptr);
    Object* site = objects->createConstructionSite(*second);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(objects->size(), 1u);
    // The site has the fixed id 0 and no serial of a record, which is how a second call can find
    // the first site and replace it.
    EXPECT_EQ(objects->find(0), site);
    EXPECT_EQ(assets->asked.back(), "site1");

    // The plot is two-dimensional: its x is the world's x and its y is the world's z.
    const Database::Vector2 centre = second->plot.getCentre();
    EXPECT_FLOAT_EQ(site->transform().translation().x, centre.x);
    EXPECT_FLOAT_EQ(site->transform().translation().z, centre.y);
    // Turned about the vertical axis by the heading.
    EXPECT_NEAR(site->transform().axis(0).x, std::cos(1.0f), 1e-6f);
    EXPECT_NEAR(site->transform().axis(0).z, -std::sin(1.0f), 1e-6f);
    // The second axis must stay upright, or the site would lean.
    EXPECT_NEAR(site->transform().axis(1).y, 1.0f, 1e-6f);
}

TEST_F(ObjectsCreateTownTest, MarketStandsAndPiersTakeNoTintAnimatedBuildingsTheirOwnSkeletonOnTheFlatList)
{
    struct Case {
        std::uint8_t type;
        bool tint;
        bool animated;
    };
    // The four rows separate the two rules: types 19 and 21 lose the tint but stay on the grid,
    // while type 6 keeps the tint and moves to the flat list.
    for (const Case& each : {Case{5, true, false}, Case{19, false, false}, Case{21, false, false},
                             Case{6, true, true}}) {
        SCOPED_TRACE(int{each.type});
        // Type 5 is taken at level 1 because SetUp adds an asset for "b5_1" and none for "b5_0";
        // the other types have theirs at level 0.
        Core::RefPtr<Database::Building> record = building(each.type, each.type == 5 ? 1 : 0);
        Object* object = objects->createBuilding(record.get());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(colourOf(object) != nullptr, each.tint);
        EXPECT_NE(component<Components::EffectInterface>(object, "EffectInterface"), nullptr);
        // The cast asks for a SkeletonComponent, so an object without a puppeteer and one with
        // another kind of puppeteer both count as not animated.
        EXPECT_EQ(dynamic_cast<Components::SkeletonComponent*>(puppeteerOf(object)) != nullptr, each.animated);
        // Grid and list are different types, so both arms are cast to their common base to give
        // the conditional one type.
        const Visibility::Base* expected = each.animated ? static_cast<const Visibility::Base*>(objects->list())
                                                         : static_cast<const Visibility::Base*>(objects->grid());
        EXPECT_EQ(visibleOf(object)->visible()->owner(), expected);
        // The record is released at the end of the round and the next may get its address, so its
        // object is removed here and the address takes a new serial.
        objects->destroyById(object->id());
    }
}

TEST_F(ObjectsCreateTownTest, BuildingsFlyThePlayersFlagsElseTheirRegionsAndKeepTheirCritters)
{
    // The asset's locators: one critter and one flag; regions beyond the variant lists show
    // "invalid", which has them too.
    for (const char* name : {"b5_1", "invalid"}) {
        const auto renderable = Components::createRenderMeshComponent(
            addAsset(name, {"body", "critter_cat_1", "spawn_flagred_1"})->meshGroups.front(), device.get());
        effects->createLocatorSet(name, *renderable);
    }

    auto player = Core::makeRef<Database::Trader>();
    player->kind = Database::Trader::kHumanPlayer;
    auto rival = Core::makeRef<Database::Trader>();
    // Kind 0 stands for an owner who is not the human player, so the flag must fall back to the
    // region.
    rival->kind = 0;
    struct Case {
        const char* what;
        Database::Trader* owner;
        std::uint8_t region;
        bool flag;
        float palette;
    };
    // A human player's flag has palette 8 in any region, 12 included. Otherwise the palette is the
    // region's number, 2 for the rival and 9 without an owner. Region 10 has no flag of its own,
    // so just the critter is left.
    for (const Case& each : {Case{"player", player.get(), kRegion, true, 8.0f},
                             Case{"player in a far region", player.get(), 12, true, 8.0f},
                             Case{"rival", rival.get(), kRegion, true, float{kRegion}},
                             Case{"no owner", nullptr, 9, true, 9.0f},
                             Case{"region beyond the flags", rival.get(), 10, false, 0.0f}}) {
        SCOPED_TRACE(each.what);
        // The record has no town, so the observed town's region counts. For 9, 10 and 12 there is
        // no variant list, which is why "invalid" needed locators as well.
        town->region = each.region;
        Core::RefPtr<Database::Building> record = building(5, 1);
        auto office = Core::makeRef<Database::Office>();
        office->owner = each.owner;
        record->office = office;
        Object* object = objects->createBuilding(record.get());
        ASSERT_NE(object, nullptr);
        const Components::BaseAttachment* attachment = attachmentOf(object);
        ASSERT_NE(attachment, nullptr);
        // The order matters for the checks below: the critter is entry 0 and the flag entry 1. A
        // missing flag must not cost the building its critter.
        ASSERT_EQ(attachment->attachmentCount(), each.flag ? 2u : 1u) << "the critter, then the flag";
        if (each.flag) {
            // The palette is carried in the w part of the colour.
            EXPECT_EQ(colourOf(attachment->entries()[1].object.get())->value().w, each.palette);
            EXPECT_EQ(visibleOf(attachment->entries()[1].object.get())->visible()->owner(), objects->grid())
                << "not on the flat list";
        }
        // The object is destroyed before its office is taken from the record, so it never sees the
        // record without the office it was made with.
        objects->destroyById(object->id());
        record->office.reset();
    }
}

TEST_F(ObjectsCreateTownTest, TheCursorIsTheTypesFirstVariantUnderItsLogicsSerial)
{
    // A cursor has no building record, so the type and the region are passed in directly and the
    // observed town plays no part in the call.
    Object* cursor = objects->createCursor(5, kRegion);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(assets->asked.back(), "b5_0");
    auto* logic = dynamic_cast<Client::CursorComponent*>(LogicInterface::of(cursor));
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->buildingType(), 5);
    // Without a record the address of the logic component serves for the serial, which gives two
    // cursors different ids even for one type.
    EXPECT_EQ(cursor->id(), objects->serialOf(logic));
    EXPECT_EQ(colourOf(cursor), nullptr) << "flags 0x3";
    // Type 5 has no motion graph and would stand on the grid as a building; as a cursor it is on
    // the flat list.
    EXPECT_EQ(visibleOf(cursor)->visible()->owner(), objects->list());

    // Type 6 brings its motion graph along, so its cursor needs a skeleton too.
    Object* moving = objects->createCursor(6, kRegion);
    ASSERT_NE(moving, nullptr);
    EXPECT_NE(dynamic_cast<Components::SkeletonComponent*>(puppeteerOf(moving)), nullptr);

    // Type 7 has no asset in SetUp, and with "invalid" gone there is no fallback either, so the
    // creation has to give null.
    assets->assets.erase("invalid");
    EXPECT_EQ(objects->createCursor(7, kRegion), nullptr) << "nothing to show";
    // The two cursors made before are counted; the failed one must leave no empty object behind.
    EXPECT_EQ(objects->size(), 2u);
}

TEST_F(ObjectsCreateTownTest, EffectsOfABuildingTakeTheAssetOfItsSizeClassAndTheirLifetime)
{
    Client::ClientConfigData& data = parts->config.data;
    // The position in this list is the size class, and the three configuration arrays are filled
    // in the same order. Class 1 is "3x3", so "ConstructionEffect3x3" is entry 1.
    const char* const sizes[] = {"2x2", "3x3", "4x4", "6x2", "6x6", "6x10"};
    for (std::size_t i = 0; i < 6; ++i) {
        data.constructionEffects[i] = std::string("ConstructionEffect") + sizes[i];
        data.destructionEffects[i] = std::string("DestructionEffect") + sizes[i];
        data.placementEffects[i] = std::string("PlacementEffect") + sizes[i];
        // Inside this loop the name effects means the array at hand and hides the fixture's member
        // used for locator sets.
        for (const auto* effects : {&data.constructionEffects, &data.destructionEffects, &data.placementEffects}) {
            addAsset((*effects)[i].c_str(), {"root", "body"});
        }
    }
    enum Kind { Construction, Destruction, Placement };
    struct Case {
        Kind kind;
        std::uint8_t type;
        const char* expected;
    };
    // The six cases use each of the six sizes once and each kind of effect twice, so a wrong size
    // class or a mixed-up array shows in the expected name.
    const std::vector<Case> cases = {
        {Construction, 24, "ConstructionEffect6x10"}, {Construction, 5, "ConstructionEffect3x3"},
        {Destruction, 20, "DestructionEffect2x2"},    {Destruction, 27, "DestructionEffect4x4"},
        {Placement, 41, "PlacementEffect6x2"},        {Placement, 23, "PlacementEffect6x6"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.expected);
        Core::RefPtr<Database::Building> record = building(each.type);
        Object* object = each.kind == Construction   ? objects->createConstructionEffect(*record)
                         : each.kind == Destruction ? objects->createDestructionEffect(*record)
                                                    : objects->createPlacementEffect(*record);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(assets->asked.back(), each.expected);
        auto* logic = dynamic_cast<Client::TownViewEffectComponent*>(LogicInterface::of(object));
        ASSERT_NE(logic, nullptr);
        // The id comes from the effect's logic and not from the building, so an effect does not
        // collide with the object of the building it is for.
        EXPECT_EQ(object->id(), objects->serialOf(logic));
        EXPECT_EQ(logic->placement().heading(), record->plot.heading());
        if (each.kind == Construction) {
            // The largest float means that time does not end a construction effect. It is tied to
            // the building's serial instead, which is also why that serial is checked here.
            EXPECT_EQ(logic->lifetime(), std::numeric_limits<float>::max());
            EXPECT_EQ(logic->relatedId(), objects->serialOf(record.get())) << "ends with the building's object";
        } else {
            // Destruction and placement effects end by time. Their related id of 0xFFFFFFFF ties
            // them to no object, so a building that is already gone does not matter.
            EXPECT_EQ(logic->lifetime(), 3.0f);
            EXPECT_EQ(logic->relatedId(), 0xFFFFFFFFu);
        }
        // Flags 0x4F: on the flat list, tinted, with effects.
        EXPECT_EQ(visibleOf(object)->visible()->owner(), objects->list());
        EXPECT_NE(colourOf(object), nullptr);
        EXPECT_NE(component<Components::EffectInterface>(object, "EffectInterface"), nullptr);
    }

    assets->assets.erase("invalid");
    // There is no asset "charhit", and without "invalid" nothing can stand in for it.
    EXPECT_EQ(objects->createTownViewEffect("charhit", Database::CollisionBox{}, 1.0f, 0xFFFFFFFFu), nullptr);
}

TEST_F(ObjectsCreateTownTest, ABuildingAnimationPlaysItsMotionOrAsksForItsRemoval)
{
    Components::Asset* worker = addAsset("worker", {"root", "body"});
    animate(worker, {"idle", "hammer"});
    // Three lists keep the queues and messages apart: a removal is expected on both queues, a
    // request for removal is listened for on the client's.
    std::vector<std::uint32_t> clientRemoved;
    std::vector<std::uint32_t> registryRemoved;
    std::vector<std::uint32_t> removeRequests;
    listen(clientQueue.get(), Client::ObjectMessage::kRemovedId, clientRemoved);
    listen(objects->queue(), Client::ObjectMessage::kRemovedId, registryRemoved);
    listen(clientQueue.get(), Client::ObjectMessage::kRemoveRequestId, removeRequests);
    // The box is copied, since the building made for it is released at the end of this statement.
    const Database::CollisionBox plot = building(5)->plot;

    // The last three arguments are read back below: 2 repeats, the related object 44 and palette
    // 17. The id is given by the caller and used as it is.
    Object* playing = objects->createBuildingAnimation(0xAF00030Bu, "worker", "hammer", plot, 2, 44, 17);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->id(), 0xAF00030Bu);
    auto* shared = dynamic_cast<Components::SharedSkeletonComponent*>(puppeteerOf(playing));
    ASSERT_NE(shared, nullptr) << "the second motion manager's";
    EXPECT_EQ(shared->currentMotion(), 1);
    EXPECT_EQ(colourOf(playing)->value().w, 17.0f);
    auto* logic = dynamic_cast<Client::BuildingAnimationComponent*>(LogicInterface::of(playing));
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->repeats(), 2);
    EXPECT_EQ(logic->relatedId(), 44u);

    // The asset exists but has no "dance". The object is made nevertheless, and the registry asks
    // for its removal by message instead of returning null.
    ASSERT_NE(objects->createBuildingAnimation(0xAF00030Du, "worker", "dance", plot, 1, 44, 0), nullptr);
    // Messages wait in the queue until it is dispatched, so the lists can be checked only after
    // this call.
    clientQueue->dispatchAll();
    EXPECT_EQ(removeRequests, std::vector<std::uint32_t>{0xAF00030Du}) << "an unknown animation";

    assets->assets.erase("invalid");
    // Here there is no asset at all, so no object is made. The removal is still announced on both
    // queues, so that those who wait for the animation to end are not left waiting.
    EXPECT_EQ(objects->createBuildingAnimation(0xAF00030Fu, "missing", "hammer", plot, 1, 44, 0), nullptr);
    clientQueue->dispatchAll();
    objects->queue()->dispatchAll();
    // The list holds one value, which also shows that the two animations made earlier, and the
    // request for one of them, announced no removal.
    EXPECT_EQ(clientRemoved, std::vector<std::uint32_t>{0xAF00030Fu});
    EXPECT_EQ(registryRemoved, std::vector<std::uint32_t>{0xAF00030Fu}) << "the building hears it on this queue";
    EXPECT_EQ(objects->find(0xAF00030Fu), nullptr);
}

class CitizenCreationTest : public ObjectsCreateTownTest {
protected:
    void SetUp() override
    {
        ObjectsCreateTownTest::SetUp();
        Client::ClientConfigData& data = parts->config.data;
        // An entry is the asset, its speed, its delta and its palette. The lists for the wealthy
        // and for children are left alone, and the cases below rely on their being empty.
        data.richCitizens = {{"rich0", 1.0f, 0.0f, 3}, {"rich1", 1.0f, 0.0f, 4}, {"rich2", 1.0f, 0.0f, 5}};
        data.specialCitizens = {{"special0", 2.0f, 0.25f, 6}};
        data.rat = {"rat", 0.5f, 0.0f, 7};
        data.ratCatcher = {"ratcatcher", 1.0f, 0.0f, 8};
        data.dog = {"dog", 1.5f, 0.0f, 9};
        data.pig = {"pig", 0.8f, 0.0f, 10};
        for (const char* name : {"rich0", "rich1", "rich2", "special0", "rat", "ratcatcher", "dog", "pig"}) {
            animate(addAsset(name, {"root", "body"}), {"idle", "walk"});
        }
        // The low 16 bits hold the first palette and the high 16 bits the last, here 20 to 22. Rat
        // and dog get no entry.
        parts->config.crittersByName["pig"] = 20u | (22u << 16);
        // The factor is static and shared by all citizens, so it is set to 1 before and after each
        // test; otherwise the 2 of the speed test would leak into the next.
        Client::CitizenBase::setSpeedFactor(1.0f);
    }
    void TearDown() override
    {
        Client::CitizenBase::setSpeedFactor(1.0f);
        walkers.clear();
        ObjectsCreateTownTest::TearDown();
    }

    // The raw pointer stays valid because the walker is also kept in walkers. This also keeps the
    // addresses distinct, and with them the serials.
    Client::CitizenBase* walker(std::int32_t kind, std::uint8_t variant = 0)
    {
        auto made = Core::makeRef<Client::CitizenBase>();
        made->kind = kind;
        made->variant = variant;
        walkers.push_back(made);
        return made.get();
    }
    static Client::CitizenComponent* bodyOf(const Object* object)
    {
        return dynamic_cast<Client::CitizenComponent*>(LogicInterface::of(object));
    }

    std::vector<Core::RefPtr<Client::CitizenBase>> walkers;
};

TEST_F(CitizenCreationTest, TheKindAndVariantChooseTheConfigurationEntry)
{
    struct Case {
        const char* what;
        std::int32_t kind;
        std::uint8_t variant;
        const char* asset;
        std::uint16_t palette;
    };
    // A variant past the end takes the first entry, unlike a building's level, which takes the
    // last: variant 5 of three rich citizens gives "rich0". A list without entries falls back to
    // the rat, and the single entries, such as the rat catcher's, ignore the variant.
    const std::vector<Case> cases = {
        {"rich, a variant of the list", 0, 1, "rich1", 4},
        {"rich, a variant beyond the list takes the first", 0, 5, "rich0", 3},
        {"wealthy with an empty list takes the rat", 1, 0, "rat", 7},
        {"child with an empty list takes the rat", 3, 2, "rat", 7},
        {"special", 5, 0, "special0", 6},
        {"rat catcher", 4, 3, "ratcatcher", 8},
        {"rat", 6, 0, "rat", 7},
        {"dog", 7, 0, "dog", 9},
        {"pig", 8, 0, "pig", 10},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Client::CitizenBase* citizen = walker(each.kind, each.variant);
        Object* object = objects->create(*citizen);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->id(), objects->serialOf(citizen));
        EXPECT_EQ(assets->asked.back(), each.asset);
        Client::CitizenComponent* body = bodyOf(object);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->walker(), citizen);
        EXPECT_EQ(body->palette(), each.palette);
        EXPECT_EQ(body->puppeteer(), puppeteerOf(object)) << "the body keeps the puppeteer";
        EXPECT_NE(dynamic_cast<Components::SharedSkeletonComponent*>(body->puppeteer()), nullptr);
        // Null is wanted here: a walker with an entry in the grid or list would break this rule
        // even if it were drawn correctly.
        EXPECT_EQ(visibleOf(object), nullptr) << "walkers take no culling entry";
        // Only the animals are tinted, with a palette variant of their name.
        EXPECT_EQ(colourOf(object) != nullptr, each.kind >= 6);
    }
    // The last case is the pig, so the last walker is too. Its palette is drawn from the range set
    // in SetUp, so the check is for 20 to 22 and not for one value.
    const float pig = colourOf(objects->find(objects->serialOf(walkers.back().get())))->value().w;
    EXPECT_GE(pig, 20.0f);
    EXPECT_LE(pig, 22.0f);
}

TEST_F(CitizenCreationTest, TheSpeedFactorSpreadsAroundOneByTheEntrysDelta)
{
    // A factor other than 1 is needed, or the product below would hold even if the common factor
    // were left out.
    Client::CitizenBase::setSpeedFactor(2.0f);
    struct Case {
        std::int32_t kind;
        float low;
        float high;
        float entrySpeed;
    };
    // The delta is the spread around 1: 0.25 gives 0.75 to 1.25. The rich entry has delta 0 and
    // still spreads by 0.1, so 0 means a default spread and not a fixed speed.
    for (const Case& each : {Case{5, 0.75f, 1.25f, 2.0f}, Case{0, 0.9f, 1.1f, 1.0f}}) {
        SCOPED_TRACE(each.kind);
        // Both start outside the widest range, so the first draw replaces them.
        float lowest = 2.0f;
        float highest = 0.0f;
        for (int i = 0; i < 200; ++i) {
            Client::CitizenBase* citizen = walker(each.kind);
            Object* object = objects->create(*citizen);
            ASSERT_NE(object, nullptr);
            const float factor = bodyOf(object)->scale();
            ASSERT_GE(factor, each.low);
            ASSERT_LT(factor, each.high);
            // The speed is the drawn factor times the entry's speed times the common factor: a
            // draw of 1.1 for kind 5 gives 1.1 * 2 * 2 = 4.4.
            EXPECT_FLOAT_EQ(citizen->speed, factor * each.entrySpeed * 2.0f);
            lowest = std::min(lowest, factor);
            highest = std::max(highest, factor);
        }
        // The draws cover the range, not one point of it.
        EXPECT_LT(lowest, each.low + 0.1f * (each.high - each.low));
        EXPECT_GT(highest, each.high - 0.1f * (each.high - each.low));
    }
}

TEST_F(CitizenCreationTest, AKindFromOutsideOutOfRangeIsRefused)
{
    // The valid kinds end at 8, so 9 is the first one past them. The kind is signed, so -1 checks
    // the lower bound.
    for (const std::int32_t kind : {9, 12, -1}) {
        SCOPED_TRACE(kind);
        // The second argument marks the walker as coming from outside. A bad kind then gives null,
        // whereas the same kind without it ends the program, as the death test shows.
        EXPECT_EQ(objects->create(*walker(kind), true), nullptr);
    }
    // A refused walker must not leave an object without a body in the registry.
    EXPECT_EQ(objects->size(), 0u);
}

using CitizenCreationDeathTest = CitizenCreationTest;

TEST_F(CitizenCreationDeathTest, AnUnknownKindOfTheProgramsOwnIsFatal)
{
    // In this style the child process runs the test from its start and does not go on from a copy
    // of the running one, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The walker is made inside the statement, so it belongs to the child process; the text is
    // searched for in what the child writes to its error output.
    EXPECT_DEATH(objects->create(*walker(9)), "Unknown citizen type!");
    // The text is a regular expression whose dots match any character, so the separators in the
    // path and around the number are left open.
    EXPECT_DEATH(objects->create(*walker(-3)), "View.Object.Objects.1524. : Error in 'Client::Objects::create'");
}

} // namespace
