// Town buildings on a container's queue: wall and tower pieces burn as their strength falls and
// tell the interface when their tower flag goes up, the gate lifts again once the siege is over,
// workshops cycle their colour and houses smoke by the weather, short-lived effects ask for their
// removal when their time is up, and town animations come one after another with ids of the
// process-wide counter while the building's office has workers for it.
#include "../../ActiveSound.h"
#include "FakeEffects.h"
#include "ObjectFixture.h"

#include "client/ClientConfig.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/MessageTownAnimationCreate.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Sound/Sound.h"
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/ColorInterface.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "client/View/TownObjects.h"
#include "components/Messages.h"
#include "database/Battles/TownBattle.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/Traders/Office.h"
#include "database/Towns/Town.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/VectorParameter.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Client::BuildingComponent;
using Components::Object;

// The palette values an object's colour is given.
class RecordedColour final : public Client::ColorInterface {
public:
    RecordedColour() : ColorInterface("RecordedColour") {}
    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}
    void setColour(const anim::Vector4&) override {}
    void setPaletteValue(float value) override { values.push_back(value); }
    void resetColour() override {}

    // Kept in the order they are set. An empty list means the colour was never touched, which the
    // workshop test tells apart from a single 0.0 that was written on purpose.
    std::vector<float> values;
};

// Stands in for the rest of the client: components answer through the client queue, and three
// handlers there note removal requests, wanted view effects and wanted town animations in plain
// vectors. Nothing carries those requests out, so a test that needs the consequence, such as an
// object being reported as removed, has to deliver that message itself.
class TownBuildingTest : public ObjectTest::ClientQueueFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since the queue connected to below is set up by then.
        ClientQueueFixture::SetUp();
        sound = Core::makeRef<Client::Sound>();
        client.sound = sound.get();
        active = std::make_unique<ClientTest::ActiveSound>(
            *sound, client,
            std::vector<ClientTest::EventDefinition>{{BuildingComponent::kFireLoopSound, 1000, true},
                                                     {BuildingComponent::kGateLoopSound, 1000, true},
                                                     {BuildingComponent::kGateBrokenSound}},
            ClientTest::ActiveSound::kSoundOn);
        // The handlers run on this fixture, so each connection is held in a member and let go in
        // TearDown while the queue still exists.
        removals = clientQueue->connect(Client::ObjectMessage::kRemoveRequestId, this, &TownBuildingTest::onRemoval);
        effectsAsked = clientQueue->connect(Client::MessageTownViewEffectCreate::kId.value(), this,
                                            &TownBuildingTest::onEffect);
        animations = clientQueue->connect(Client::MessageTownAnimationCreate::kId.value(), this,
                                          &TownBuildingTest::onAnimation);
        town = Core::makeRef<Database::Town>();
    }
    void TearDown() override
    {
        // The order matters. Connections go first, so nothing is recorded while objects are torn
        // down; then the objects, whose components were made from the building records and the
        // client; then battles, buildings and town; and the sound last, after the client has
        // stopped pointing to it.
        removals.reset();
        effectsAsked.reset();
        animations.reset();
        registry->clear();
        // Battles are released through this list and not through the town, because several tests
        // have already reset the town's pointer to end the siege.
        for (const auto& battle : battles) {
            battle->releaseAll();
        }
        battles.clear();
        buildings.clear();
        town.reset();
        active.reset();
        client.sound = nullptr;
        sound.reset();
        clientQueue.reset();
        ObjectFixture::TearDown();
    }

    // The value of a removal request is the id of the object to remove. Repeated requests are all
    // kept, so tests can count them.
    void onRemoval(const Core::Message& message)
    {
        removed.push_back(static_cast<const Client::ObjectMessage&>(message).value);
    }
    // Notes just the message's value, the effect's lifetime in seconds; the size of the list tells
    // how often an effect was asked for.
    void onEffect(const Core::Message& message)
    {
        effectLifetimes.push_back(static_cast<const Client::MessageTownViewEffectCreate&>(message).value());
    }
    // Copies the fields out, so the checks can run long after the message itself is gone.
    void onAnimation(const Core::Message& message)
    {
        const auto& create = static_cast<const Client::MessageTownAnimationCreate&>(message);
        asked.push_back({create.assetName, create.animationName, create.paletteValue, create.repeats,
                         create.buildingObjectId, create.animationId});
    }

    // Makes a record belonging to the fixture's town, through which a siege set later can be
    // reached. The list holds a reference, so the plain pointer returned stays good until
    // TearDown, however many buildings follow.
    Database::Building* building(std::uint8_t type)
    {
        auto made = Core::makeRef<Database::Building>();
        made->type = type;
        made->town = town;
        buildings.push_back(made);
        return made.get();
    }
    // The building's object with its logic and, when given, its effects; placed.
    BuildingComponent* object(std::uint32_t id, Database::Building* record,
                              Core::RefPtr<ObjectTest::FakeEffects> effects = {})
    {
        Object* made = registry->create(id);
        const auto logic = Core::makeRef<BuildingComponent>(record, &client);
        made->addInterface(logic.get());
        if (effects) {
            made->addInterface(effects.get());
        }
        // Placing comes after the interfaces are added: the logic was made without an object and
        // writes its pose to the one it was added to.
        logic->place();
        // The local reference ends here, so use the pointer only while the object is in the
        // registry; after a destroy it must not be touched.
        return logic.get();
    }
    // Starts a siege of the town with one tower entry for each defender, so towers()[0] belongs to
    // the first building passed. An empty list gives a siege without towers, which is enough for
    // gates and mills that look only at its state. The battle is also kept in the fixture's list,
    // so the returned reference outlives a reset of town->townBattle.
    Database::TownBattle& siegeOf(std::vector<Database::Building*> defenders)
    {
        auto made = Core::makeRef<Database::TownBattle>();
        made->setTowerCount(static_cast<std::uint32_t>(defenders.size()));
        made->initialize(town.get(), nullptr, defenders, 0, 20, false);
        town->townBattle = made;
        battles.push_back(made);
        return *made;
    }

    // Carries one message all the way through. The registry's queue is emptied first so that
    // components react, then the client queue so that what they posted in reaction reaches the
    // recorders, and the sound is advanced last. With the two queues swapped, a request would show
    // up only at the next delivery and the counts would lag by one.
    void deliver(const Core::Message& message)
    {
        registry->post(message);
        registry->queue()->dispatchAll();
        clientQueue->dispatchAll();
        active->advanceKit(1);
    }
    // Sets the shared clock and the message to the same second, so a component sees one time
    // whichever of the two it reads.
    void simulationStep(float seconds)
    {
        time.seconds = seconds;
        const auto message = Core::makeRef<Client::MessageSimuTimeStep>();
        message->setSeconds(seconds);
        deliver(*message);
    }
    // The timer counterpart of simulationStep. Gates, effects and town animations are driven by
    // this one, burning, smoke and colours by the other. The step length is independent of the
    // seconds passed, so a test that depends on used-up time must give both to match.
    void timer(float seconds, float stepLength = 0.1f)
    {
        time.seconds = seconds;
        deliver(*Core::makeRef<Components::MsgTimer>(seconds, stepLength));
    }
    // Counts the sounds now playing from this path. A loop started a second time by mistake would
    // give 2, which a mere yes or no would hide.
    std::size_t playing(const std::string& path) const
    {
        const std::vector<std::string> paths = active->playingPaths();
        return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
    }

    Core::RefPtr<Client::Sound> sound;
    std::unique_ptr<ClientTest::ActiveSound> active;
    Core::RefPtr<Database::Town> town;
    std::vector<Core::RefPtr<Database::TownBattle>> battles;
    std::vector<Core::RefPtr<Database::Building>> buildings;
    Core::MessageQueue::ConnectionRef removals;
    Core::MessageQueue::ConnectionRef effectsAsked;
    Core::MessageQueue::ConnectionRef animations;
    std::vector<std::uint32_t> removed;
    std::vector<float> effectLifetimes;
    // One recorded animation request, with its strings owned here and not borrowed from the
    // message.
    struct Asked {
        std::string assetName;
        std::string animationName;
        std::uint16_t paletteValue;
        std::int32_t repeats;
        std::uint32_t buildingObjectId;
        std::uint32_t animationId;
    };
    std::vector<Asked> asked;
};

// Both components get the same plot, so both objects must end up with the same pose. The plot is
// flat: its second coordinate becomes z in the world, and y stays 0.
TEST_F(TownBuildingTest, ABuildingAndItsAnimationStandOnItsPlotAlongItsLength)
{
    Database::Building* house = building(5);
    house->plot.setFromPoseDefault({30.0f, 40.0f, 0.5f});
    const Database::Vector2 corner1 = house->plot.corner(1).point;
    // The edge's direction is taken from the plot's own corner, with (30, 40) as its start, so the
    // test does not depend on which way the angle 0.5 turns.
    const Database::Vector2 along{corner1.x - 30.0f, corner1.y - 40.0f};
    object(56, house);
    Object* animation = registry->create(57);
    const auto logic = Core::makeRef<Client::BuildingAnimationComponent>(&client, house->plot, 1, 56);
    animation->addInterface(logic.get());
    logic->place();

    for (const Object* placed : {registry->find(56), animation}) {
        const anim::Transform& pose = placed->transform();
        EXPECT_NEAR(pose.translation().x, 30.0f, 1e-4f);
        EXPECT_NEAR(pose.translation().z, 40.0f, 1e-4f);
        // Its x axis runs along the plot's first edge.
        const anim::Vector4 x = pose.rotateVector({1.0f, 0.0f, 0.0f, 0.0f});
        // Dividing by the length leaves only the direction, as the rotated axis is a unit vector.
        const float length = std::hypot(along.x, along.y);
        EXPECT_NEAR(x.x, along.x / length, 1e-4f);
        EXPECT_NEAR(x.z, along.y / length, 1e-4f);
        EXPECT_NEAR(x.y, 0.0f, 1e-4f);
    }
}

// The record holds a whole matrix: the first row is where the x axis goes, here (0, 0, -1), and
// the fourth is the position (12, 0, -7). These values can be compared exactly, since nothing
// needs rounding.
TEST_F(TownBuildingTest, ADecorationStandsWhereItsRecordPutsIt)
{
    const auto record = Core::makeRef<Database::DecoObject>();
    record->initialize(town.get(), {{{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f},
                                     {12.0f, 0.0f, -7.0f, 1.0f}}},
                       3);
    Object* made = registry->create(64);
    const auto logic = Core::makeRef<Client::TownDecoComponent>(record.get(), &client);
    made->addInterface(logic.get());
    logic->place();
    const anim::Transform& pose = made->transform();
    EXPECT_EQ(pose.translation().x, 12.0f);
    EXPECT_EQ(pose.translation().z, -7.0f);
    const anim::Vector4 x = pose.rotateVector({1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(x.z, -1.0f) << "turned as the record says";
    // The record was given the town but is in none of the fixture's lists, so the test itself
    // makes it let go.
    record->dropTown();
}

TEST_F(TownBuildingTest, ATowerPieceBurnsAsItsStrengthFallsAndAsksForOneEffectWhenDestroyed)
{
    rules->townBattle.units[0].strength = 100;
    Database::Building* tower = building(43);
    const auto effects = Core::makeRef<ObjectTest::FakeEffects>();
    // Six emitters in all. The share of strength lost decides how many burn, and the smoke ones
    // are lit before the fire ones: half of 100 lost gives 3 of 6, all of them smoke; everything
    // lost gives 4 smoke and 2 fire. The fire loop sounds only once real fire is lit.
    effects->counts = {{"firesmoke", 4}, {"fire", 2}};
    BuildingComponent* logic = object(40, tower, effects);
    Database::TownBattle& siege = siegeOf({tower});

    siege.towers()[0].realA = 50.0f; // half of its stage's strength
    simulationStep(1.0f);
    EXPECT_EQ(logic->activeDamageEmitters(), 3);
    EXPECT_EQ(effects->active, (std::map<std::string, std::int32_t>{{"firesmoke", 3}})) << "no fire yet";
    EXPECT_EQ(playing(BuildingComponent::kFireLoopSound), 0u);

    siege.towers()[0].realA = 0.0f;
    // Several steps at zero strength, so that a loop or an effect started anew at each step would
    // be counted more than once.
    for (float t = 2.0f; t < 2.5f; t += 0.1f) {
        simulationStep(t);
    }
    EXPECT_EQ(logic->activeDamageEmitters(), 6);
    EXPECT_EQ(effects->active, (std::map<std::string, std::int32_t>{{"firesmoke", 4}, {"fire", 2}}));
    EXPECT_EQ(playing(BuildingComponent::kFireLoopSound), 1u) << "one loop, however long it burns";
    EXPECT_EQ(effectLifetimes, (std::vector<float>{2.0f})) << "asked once";

    // Strengths past the ends (forged by the host) burn no more than the piece has.
    for (const float forged : {-1e30f, std::nanf("")}) {
        // As a share of 100 spread over six emitters, -1e30 comes to about 6e28, and the NaN stays
        // a NaN. Converting either to an integer is undefined in C++, so the value has to be
        // limited before the conversion, and by a check that a NaN cannot slip through.
        siege.towers()[0].realA = forged;
        simulationStep(2.6f);
        EXPECT_GE(logic->activeDamageEmitters(), 0);
        EXPECT_LE(logic->activeDamageEmitters(), 6);
    }

    // The siege over, the piece stops burning and is counted afresh next time.
    town->townBattle.reset();
    simulationStep(3.0f);
    // Here -1 stands for not counted, which differs from 0, a piece under siege with nothing
    // burning.
    EXPECT_EQ(logic->activeDamageEmitters(), -1);
    EXPECT_TRUE(effects->active.empty());
    EXPECT_EQ(playing(BuildingComponent::kFireLoopSound), 0u);
}

TEST_F(TownBuildingTest, ABuildingOnFireBurnsWithOneEffectThatGoesOutWithTheFire)
{
    // The asset has to be known before the fire starts, and every request for it is logged in
    // assets->asked. That log is how the test sees whether a second effect was loaded.
    addAsset("burn3x3");
    Database::Building* house = building(5);
    BuildingComponent* logic = object(52, house);
    simulationStep(1.0f);
    EXPECT_FALSE(logic->burning());
    EXPECT_EQ(std::count(assets->asked.begin(), assets->asked.end(), "burn3x3"), 0);

    house->setByteC(2); // the fire reaches it
    simulationStep(1.1f);
    // A second step with the fire still going must not load the effect again.
    simulationStep(1.2f);
    EXPECT_TRUE(logic->burning());
    house->setByteC(0);
    simulationStep(1.3f);
    EXPECT_FALSE(logic->burning());
    house->setByteC(1); // and again
    simulationStep(1.4f);
    EXPECT_TRUE(logic->burning());
    EXPECT_EQ(std::count(assets->asked.begin(), assets->asked.end(), "burn3x3"), 1) << "one effect, kept";
    // The object goes while its fire is lit, and one more step follows. There is no expectation to
    // check: the test passes if the message finds nothing left of the building.
    registry->destroy(registry->find(52));
    simulationStep(1.5f);
}

// With the siege in state 2 the gate is down and still. Once the town has no battle, each timer
// raises it a little, with direction 0.5 and the loop playing, until it stops at exactly 1.
TEST_F(TownBuildingTest, TheGateLiftsAgainWhenTheSiegeEnds)
{
    Database::Building* gate = building(Database::BuildingType::kDefenseGate);
    BuildingComponent* logic = object(44, gate);
    siegeOf({});
    town->townBattle->setState(2);

    timer(10.0f);
    EXPECT_EQ(logic->gateLift(), 0.0f) << "shut while the siege runs";
    EXPECT_EQ(logic->gateDirection(), 0.0f);

    town->townBattle.reset();
    float now = 10.0f;
    std::vector<float> lifts;
    // The time limit is there so that a gate that never rises fails at the assertion after the
    // loop and does not hang the test.
    while (logic->gateLift() < 1.0f && now < 2000.0f) {
        now += 10.0f;
        timer(now);
        lifts.push_back(logic->gateLift());
        // Checked from the very first timer after the siege: direction and loop must already be
        // set then. The last update, which reaches the top, is left out because both are off again
        // by that time.
        if (logic->gateLift() < 1.0f) {
            EXPECT_EQ(logic->gateDirection(), 0.5f) << now;
            EXPECT_EQ(playing(BuildingComponent::kGateLoopSound), 1u) << now;
        }
    }
    ASSERT_EQ(logic->gateLift(), 1.0f);
    EXPECT_GT(lifts.size(), 2u) << "it rises over several updates";
    EXPECT_TRUE(std::is_sorted(lifts.begin(), lifts.end()));
    EXPECT_EQ(logic->gateDirection(), 0.0f);
    EXPECT_EQ(playing(BuildingComponent::kGateLoopSound), 0u) << "the loop stops at the top";
}

TEST_F(TownBuildingTest, TheGatesDoorNodeRisesWithItsLift)
{
    // Built by hand and not with object(), because the door needs a renderable with named nodes.
    // Their order gives the indices used below: 0 is body, 1 the door base_0, 2 the look-alike
    // Base_0.
    Object* made = addObject(44, addAsset("gate", {"body", "base_0", "Base_0"}), false);
    Database::Building* gate = building(Database::BuildingType::kDefenseGate);
    const auto logic = Core::makeRef<BuildingComponent>(gate, &client);
    made->addInterface(logic.get());
    logic->place();
    siegeOf({});
    town->townBattle->setState(2);
    timer(1.0f);
    const Components::RenderableInterface* renderable = renderableOf(made);
    // Elements 12 to 14 of the matrix are the node's translation, so 13 is its height.
    EXPECT_EQ(renderable->nodeMatrix(1)[13], 0.0f) << "shut";

    town->townBattle.reset();
    for (float now = 10.0f; logic->gateLift() < 1.0f && now < 2000.0f; now += 10.0f) {
        timer(now);
        // The height follows the lift in proportion: a lift of 0.5 puts the door at 3 units. The
        // check is repeated at each timer, so the matrix may not fall behind the logic.
        EXPECT_FLOAT_EQ(renderable->nodeMatrix(1)[13], 6.0f * logic->gateLift());
    }
    EXPECT_EQ(renderable->nodeMatrix(1)[13], 6.0f) << "raised by six units";
    EXPECT_EQ(renderable->nodeMatrix(1)[12], 1.0f) << "only its height changes";
    EXPECT_EQ(renderable->nodeMatrix(2)[13], 0.0f) << "a name differing in case is another node";
}

// State 4 opens the gate without the slow rise seen after a siege: two timers one second apart are
// enough. The second of them finds the state unchanged and must add neither a sound nor an effect.
TEST_F(TownBuildingTest, ABrokenGateStandsOpenWithOneSoundAndOneEffect)
{
    Database::Building* gate = building(Database::BuildingType::kDefenseGate);
    BuildingComponent* logic = object(44, gate);
    siegeOf({});
    town->townBattle->setState(2);
    timer(1.0f);
    town->townBattle->setState(4);
    timer(2.0f);
    timer(3.0f);
    EXPECT_EQ(logic->gateLift(), 1.0f);
    EXPECT_EQ(playing(BuildingComponent::kGateBrokenSound), 1u);
    EXPECT_EQ(effectLifetimes, (std::vector<float>{2.0f}));
}

TEST_F(TownBuildingTest, AnEffectAsksForItsRemovalAtEveryTimerOnceItsTimeIsUp)
{
    Object* made = registry->create(60);
    const auto logic = Core::makeRef<Client::TownViewEffectComponent>(&client, Database::CollisionBox{}, 2.0f,
                                                                      Client::TownViewEffectComponent::kUnbound);
    made->addInterface(logic.get());
    std::vector<std::size_t> asks;
    for (int i = 1; i <= 8; ++i) {
        // The step length is half a second to match the clock. Taken from the 2 seconds this
        // leaves 1.5, 1.0, 0.5 and 0, all exact in a float, so the time is used up precisely at
        // the fourth timer and no rounding can shift the first request.
        timer(0.5f * static_cast<float>(i), 0.5f);
        asks.push_back(removed.size());
    }
    // 2 s are used up at the fourth timer: the fifth asks, and every later one again.
    EXPECT_EQ(asks, (std::vector<std::size_t>{0, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_TRUE(std::all_of(removed.begin(), removed.end(), [](std::uint32_t id) { return id == 60; }));
}

// Covers the two other ends of an effect. The lifetime of 100 seconds keeps time out of it, and
// the effect is bound to object 8, so the loss of 8 ends it while the loss of 12 does not concern
// it.
TEST_F(TownBuildingTest, AnEffectAsksForItsRemovalWhenItsAnimationEndsOrItsObjectGoes)
{
    struct Case {
        bool motionEnds;
        // Zero means that no object is reported as gone.
        std::uint32_t goneId;
        std::size_t asks;
    };
    const Case cases[] = {{true, 0, 1}, {false, 8, 1}, {false, 12, 0}};
    std::uint32_t id = 200;
    for (const Case& c : cases) {
        removed.clear();
        id += 4;
        Object* made = registry->create(id);
        const auto logic =
            Core::makeRef<Client::TownViewEffectComponent>(&client, Database::CollisionBox{}, 100.0f, 8);
        made->addInterface(logic.get());
        if (c.motionEnds) {
            // Addressed by the object's message number, so it reaches this effect as the end of
            // its own motion.
            deliver(*Core::makeRef<Components::MsgMotionInfo<5>>(made->messageNumber()));
        }
        if (c.goneId != 0) {
            deliver(*Core::makeRef<Client::ObjectMessage>(c.goneId, Client::ObjectMessage::kRemoved));
        }
        // Expects as many copies of this object's id as there should be requests, so a case with
        // none compares with an empty list.
        EXPECT_EQ(removed, std::vector<std::uint32_t>(c.asks, id)) << c.motionEnds << " " << c.goneId;
        registry->destroy(made);
    }
}

// Each end of a motion uses up one repeat: with two repeats the first end asks for nothing and the
// second asks for removal. The loss of the building, object 8, ends the animation whatever is
// left, as in the last case with five repeats and none played.
TEST_F(TownBuildingTest, AnAnimationGoesAfterItsRepeatsOrWithItsBuilding)
{
    struct Case {
        std::int32_t repeats;
        int motionEnds;
        bool buildingGoes;
        std::size_t asks;
    };
    const Case cases[] = {{1, 1, false, 1}, {2, 1, false, 0}, {2, 2, false, 1}, {5, 0, true, 1}};
    std::uint32_t id = 100;
    for (const Case& c : cases) {
        removed.clear();
        id += 4;
        Object* made = registry->create(id);
        const auto logic =
            Core::makeRef<Client::BuildingAnimationComponent>(&client, Database::CollisionBox{}, c.repeats, 8);
        made->addInterface(logic.get());
        for (int i = 0; i < c.motionEnds; ++i) {
            deliver(*Core::makeRef<Components::MsgMotionInfo<5>>(made->messageNumber()));
        }
        if (c.buildingGoes) {
            deliver(*Core::makeRef<Client::ObjectMessage>(8u, Client::ObjectMessage::kRemoved));
        }
        EXPECT_EQ(removed.size(), c.asks) << c.repeats << " " << c.motionEnds;
        if (c.asks > 0) {
            // Once handed over it asks no more.
            deliver(*Core::makeRef<Components::MsgMotionInfo<5>>(made->messageNumber()));
            deliver(*Core::makeRef<Client::ObjectMessage>(8u, Client::ObjectMessage::kRemoved));
            EXPECT_EQ(removed.size(), c.asks) << c.repeats << " " << c.motionEnds;
        }
        registry->destroy(made);
    }
}

// The colour climbs from 0 to 1 during the rise, stays at 1 until the hold ends, and rests at 0
// for the remainder of the period. Both the record id and the step at which the building was
// placed shift the cycle, so buildings do not change in unison.
TEST(BuildingColourCycle, RisesHoldsAndRestsOverAPeriodOfItsRecordId)
{
    struct Case {
        std::uint32_t recordId;
        std::uint32_t step;
        std::uint32_t placed;
        float value;
    };
    // d = id mod 16: rise (d + 40) * 32, hold until 5120 + 68 d, period rise + hold.
    const Case cases[] = {
        {0, 0, 0, 0.0f},         {0, 640, 0, 0.5f},        {0, 1280, 0, 1.0f},    {0, 5119, 0, 1.0f},
        {0, 5120, 0, 0.0f},      {0, 6399, 0, 0.0f},       {0, 6400 + 640, 0, 0.5f}, {17, 6500 + 656, 0, 0.5f},
        {16, 1640, 1000, 0.5f},  {0, 100, 200, 1.0f}, // placed "later" than now: the difference wraps
    };
    // For id 17, d is 1: the rise is 41 * 32 = 1312, the hold ends at 5188 and the period is 6500,
    // so step 7156 is 656 into the second round, or 0.5. In the wrapped case 100 - 200 becomes
    // 4294967196, which leaves 3996 after whole periods of 6400; that lies between 1280 and 5120,
    // hence 1.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BuildingComponent::cycleValue(c.recordId, c.step, c.placed), c.value)
            << c.recordId << " " << c.step << " " << c.placed;
    }
}

// Two kinds of standing still are told apart. In rain or on fire the workshop writes 0, putting
// the colour back to its resting value; with an open site, or for a building that is no workshop,
// it writes nothing at all.
TEST_F(TownBuildingTest, AWorkshopsColourCyclesOnlyInFairWeatherWhileItIsNeitherBurningNorBuilt)
{
    parts->config.data.contextParameters = Core::makeRef<Render::StateSet>();
    // The component finds the weather by this name among the context parameters. The test keeps
    // the parameter and changes its value from case to case.
    const auto weather = Core::makeRef<Render::VectorParameter>(Components::internName("g_weatherData"),
                                                               Render::Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    parts->config.data.contextParameters->add(weather.get());
    struct Case {
        const char* name;
        std::uint8_t type;
        float weather;
        std::uint8_t fire;
        bool site;
        std::vector<float> values;
    };
    // Placed 1000 steps before the world's step 0 (record id 0): 1000 / 1280 up the rise.
    const Case cases[] = {
        {"fair weather", 3, 0.0f, 0, false, {1000.0f / 1280.0f}},
        {"rain", 3, 0.5f, 0, false, {0.0f}},
        {"burning", 3, 0.0f, 1, false, {0.0f}},
        {"site open", 3, 0.0f, 0, true, {}},
        {"not a workshop", 19, 0.0f, 0, false, {}},
    };
    std::uint32_t id = 300;
    for (const Case& c : cases) {
        weather->setValue({c.weather, 0.0f, 0.0f, 0.0f});
        Database::Building* workshop = building(c.type);
        // Unsigned arithmetic wraps this to 2^32 - 1000, so world step 0 minus the placing step
        // gives 1000.
        workshop->valueA = 0u - 1000u;
        workshop->setByteC(c.fire);
        if (c.site) {
            workshop->construction = Database::BuildingConstruction::create();
        }
        id += 4;
        object(id, workshop);
        // Added after the building has been placed, so the logic has to look for the colour when
        // the step arrives and not when it is placed.
        const auto colour = Core::makeRef<RecordedColour>();
        registry->find(id)->addInterface(colour.get());
        simulationStep(1.0f);
        // An assertion and not an expectation, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(colour->values.size(), c.values.size()) << c.name;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_FLOAT_EQ(colour->values[i], c.values[i]) << c.name;
        }
        workshop->construction.reset();
    }
    parts->config.data.contextParameters.reset();
}

// More weather means more smoking chimneys, never fewer than none nor more than the four there
// are: -3 gives 0 and 2 gives all four. The jitter shifts the number per house, so at the same
// weather of 1 the first house has two smoking and the second three.
TEST_F(TownBuildingTest, AHouseSmokesByTheWeatherAndItsOwnJitter)
{
    parts->config.data.contextParameters = Core::makeRef<Render::StateSet>();
    const auto weather = Core::makeRef<Render::VectorParameter>(Components::internName("g_weatherData"),
                                                               Render::Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    parts->config.data.contextParameters->add(weather.get());
    struct Case {
        // Id 4 has none of these bits set, just like id 0, while 65536 is bit 16 alone.
        std::uint32_t id; // its serial's bits 9 to 16 give the jitter: id 0 -1, id 65536 0
        float weather;
        std::int32_t smoking; // of four chimneys
    };
    const Case cases[] = {{4, 0.0f, 0},     {4, 0.5f, 1},     {4, 1.0f, 2},      {4, 2.0f, 4},
                          {65536, 0.0f, 0}, {65536, 0.25f, 1}, {65536, 1.0f, 3}, {65536, -3.0f, 0}};
    for (const Case& c : cases) {
        weather->setValue({c.weather, 0.0f, 0.0f, 0.0f});
        // Fresh effects for each case, so that emitters lit by the case before cannot count.
        const auto effects = Core::makeRef<ObjectTest::FakeEffects>();
        effects->counts = {{"smoke", 4}};
        BuildingComponent* house = object(c.id, building(Database::BuildingType::kTraderHousing), effects);
        simulationStep(1.0f);
        EXPECT_EQ(house->activeSmoke(), c.smoking) << c.id << " " << c.weather;
        // The same id is created again by the next case, so the object has to go first.
        registry->destroy(registry->find(c.id));
    }
    parts->config.data.contextParameters.reset();
}

TEST_F(TownBuildingTest, ATowerPieceTellsTheInterfaceOnceEachTimeItsTowerFlagGoesUp)
{
    // The interface has a queue of its own. deliver() does not empty it, which is why each step
    // below is followed by a dispatch of that queue.
    Client::GuiSignalDispatcher dispatcher;
    const auto gui = Core::makeRef<Core::MessageQueue>();
    dispatcher.subscribe(*gui);
    client.guiSignals = &dispatcher;
    // Notes the second value of each signal, the building record's id; the other two must be 0.
    struct Listener {
        void onSignal(const Core::Message& message)
        {
            const auto& signal = static_cast<const Client::GuiSignal&>(message);
            EXPECT_EQ(signal.a(), 0);
            EXPECT_EQ(signal.c(), 0);
            told.push_back(signal.b());
        }
        std::vector<std::int32_t> told;
    } listener;
    std::vector<std::int32_t>& told = listener.told;
    const auto connection =
        gui->connect(Client::GuiSignal::messageId(Client::GuiSignalId::TowerFlag), &listener, &Listener::onSignal);
    rules->townBattle.units[0].strength = 100;
    Database::Building* tower = building(42);
    // Differs from the object's id 40, so the test shows which of the two ids is sent.
    tower->setId(77);
    BuildingComponent* logic = object(40, tower, Core::makeRef<ObjectTest::FakeEffects>());
    Database::TownBattle& siege = siegeOf({tower});
    siege.towers()[0].realA = 100.0f;

    struct Step {
        std::uint8_t volley;
        std::int32_t state;
        std::size_t told;
    };
    // Any volley other than 0 puts the flag up, state 1, and only the change from 0 to something
    // is told. Going from 3 to 2 leaves the flag up and says nothing, going back to 0 lowers it
    // silently, and the 1 after that is the second signal.
    const Step steps[] = {{0, 0, 0}, {3, 1, 1}, {2, 1, 1}, {0, 0, 1}, {1, 1, 2}};
    float now = 1.0f;
    for (const Step& step : steps) {
        siege.towers()[0].orderByte = step.volley;
        simulationStep(now += 0.1f);
        gui->dispatchAll();
        EXPECT_EQ(logic->towerState(), step.state) << int(step.volley);
        EXPECT_EQ(told.size(), step.told) << int(step.volley);
    }
    EXPECT_EQ(told, (std::vector<std::int32_t>{77, 77}));

    // Destroyed, it says no more.
    siege.towers()[0].realA = 0.0f;
    // The volley returns to 0 first, so that the 4 that follows is a change that would be told if
    // the piece still stood. State 2, destroyed, takes precedence over it.
    siege.towers()[0].orderByte = 0;
    simulationStep(now += 0.1f);
    siege.towers()[0].orderByte = 4;
    simulationStep(now += 0.1f);
    gui->dispatchAll();
    EXPECT_EQ(logic->towerState(), 2);
    EXPECT_EQ(told.size(), 2u);
    // The dispatcher is local to this test, while the client is still used as TearDown removes the
    // objects, so the pointer must not stay behind.
    client.guiSignals = nullptr;
}

// The town animations of a production building from a one-entry set.
class TownAnimationTest : public TownBuildingTest {
protected:
    void SetUp() override
    {
        TownBuildingTest::SetUp();
        Client::WorkerAnimation worker;
        worker.workerKind = 2;
        worker.asset = "miller";
        worker.animation = "carry";
        worker.palette = 7;
        worker.region = 8;
        // The list is indexed by building type, so the mills made with building(3) use it. It
        // holds one set with one worker in it, which leaves nothing to chance in what the tests
        // expect.
        parts->config.data.buildingAnimations[3] = {{worker}};
    }
};

// The test draws an id from the counter itself and expects the first animation to get that id plus
// 2. Each later one is again 2 further, so the ids stay odd and none is skipped or used twice.
TEST_F(TownAnimationTest, AnimationsComeOneAfterAnotherWithOddIdsOfTheSharedCounter)
{
    Database::Building* mill = building(3);
    BuildingComponent* logic = object(48, mill);
    ASSERT_TRUE(logic->animationsOn());
    const std::uint32_t before = Client::nextDisplayId();

    // The stream of animations goes on as each one is removed (its repeats played or its asset
    // missing): after each removal the next one comes, at once or after a pause.
    float now = 1.0f;
    // The limit on rounds ends the loop if animations stop coming; the assertion after it then
    // reports that.
    for (int round = 0; round < 12 && asked.size() < 6; ++round) {
        timer(now);
        // No animation object exists here, as requests are only recorded, so its removal is
        // reported by hand. Without that the building would go on waiting for the running one. An
        // id of 0 means none is running.
        if (logic->animationId() != 0) {
            deliver(*Core::makeRef<Client::ObjectMessage>(logic->animationId(), Client::ObjectMessage::kRemoved));
        }
        now += 7.0f; // past the longest pause
    }
    ASSERT_GE(asked.size(), 6u) << "the animations do not stop for good";
    std::uint32_t previous = before;
    for (const auto& message : asked) {
        EXPECT_EQ(message.animationId, previous + 2);
        EXPECT_EQ(message.animationId % 2, 1u);
        EXPECT_EQ(message.assetName, "miller");
        EXPECT_EQ(message.animationName, "carry");
        EXPECT_EQ(message.paletteValue, 7);
        EXPECT_EQ(message.repeats, 1);
        EXPECT_EQ(message.buildingObjectId, 48u);
        previous = message.animationId;
    }
}

TEST_F(TownAnimationTest, ASetIndexPastTheConfiguredSetsIsNoSet)
{
    Database::Building* mill = building(3);
    // The renter picks the set. Just one is configured for this type, so 200 must be refused
    // before it is used as an index; the building then turns its animations off.
    mill->setRenter(200); // forged by the host
    BuildingComponent* logic = object(48, mill);
    timer(1.0f);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(logic->animationsOn());
}

// The siege makes the building ask for the removal of its running animation, by that animation's
// id and not its own. The stop is final: five timers after the siege, each seven seconds on, bring
// no new request.
TEST_F(TownAnimationTest, ABuildingStoppedWhileItsAnimationRunsShowsNoneAgain)
{
    Database::Building* mill = building(3);
    BuildingComponent* logic = object(48, mill);
    timer(1.0f);
    ASSERT_EQ(asked.size(), 1u);
    const std::uint32_t running = logic->animationId();

    siegeOf({});
    town->townBattle->setState(2); // a siege, and the mill off the street
    timer(2.0f);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{running}));
    town->townBattle.reset();
    for (float t = 10.0f; t < 40.0f; t += 7.0f) {
        timer(t);
    }
    EXPECT_EQ(asked.size(), 1u) << "none until its object is made again";
}

TEST_F(TownAnimationTest, AWorkshopWhoseOfficeHasNoWorkersForItStaysStillUntilItsObjectIsMadeAgain)
{
    const auto office = Core::makeRef<Database::Office>();
    // Slot 2 lists good 3, the type of this mill, so the worker count of slot 2 decides whether it
    // may show anything.
    office->settings.slotGood[2] = 3;
    office->settings.worker[2] = 0;
    Database::Building* mill = building(3);
    mill->office = office;
    BuildingComponent* logic = object(48, mill);
    timer(1.0f);
    EXPECT_TRUE(asked.empty()) << "its slot has no workers at its first try";

    office->settings.worker[2] = 4;
    for (float t = 2.0f; t < 40.0f; t += 7.0f) {
        timer(t);
    }
    EXPECT_TRUE(asked.empty()) << "workers later change nothing";
    // The first try without workers puts the next one off for good, so the worker count is not
    // looked at again, even though it is 4 by now.
    EXPECT_EQ(logic->nextAnimationTime(), BuildingComponent::kNever);

    // Made again, it works; and a mill its office does not list works too.
    registry->destroy(registry->find(48));
    // The same record under a new object: the stop was kept in the component, not in the building,
    // so the fresh one tries again and finds the 4 workers.
    object(52, mill);
    timer(41.0f);
    EXPECT_EQ(asked.size(), 1u);
    office->settings.slotGood[2] = 5;
    office->settings.worker[2] = 0;
    // The office is set after placing but before the first timer, which is when it is consulted.
    // Slot 2 now lists 5, so no slot speaks for type 3 and the 0 workers there do not hold this
    // mill back. Object 52 still has its first animation running, so the one further request comes
    // from this mill.
    object(56, building(3))->record()->office = office;
    timer(42.0f);
    EXPECT_EQ(asked.size(), 2u);
    for (const auto& made : buildings) {
        made->office.reset();
    }
}

} // namespace
