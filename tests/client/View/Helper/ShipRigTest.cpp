// The sails and yards of a shown ship: the rig a ship type names, the yards' turn to the wind
// within their kinds' limits at the slow and the fast rate, the sail setting, the wind the sail
// shader is given, and the node matrices of the bound mesh.
#include "../Object/ObjectFixture.h"

#include "client/View/Helper/ShipRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Client::ShipRig;

constexpr float kPi = std::numbers::pi_v<float>;

class ShipRigTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // Limits wide enough not to matter unless a test narrows them.
        rules->seaMapMovement.sailMaxAngles = {10.0f, 10.0f, 10.0f, 10.0f, 10.0f};
        rules->seaMapMovement.sailMinAngles = {-10.0f, -10.0f, -10.0f, -10.0f, -10.0f};
        rules->shipTypes.resize(1);
    }

    // Ship type 0 with bones of the kinds (and named bones without a kind past them).
    void rigOf(const std::vector<std::uint8_t>& kinds, std::size_t names)
    {
        Shared::ShipTypeData& type = rules->shipTypes[0];
        type.sailTypes = kinds;
        type.sailTextures.clear();
        for (std::size_t i = 0; i < names; ++i) {
            type.sailTextures.push_back("body_bone" + std::to_string(i));
        }
    }
    ShipRig made(bool full, bool fast)
    {
        ShipRig rig;
        rig.init(0, rules.get(), full, fast);
        return rig;
    }
    // A ship model with a node for every bone (each with a unit) and a hull node.
    Components::Object* shipWithNodes(std::size_t bones)
    {
        std::vector<std::string> nodes = {"hull"};
        for (std::size_t i = 0; i < bones; ++i) {
            nodes.push_back("body_bone" + std::to_string(i));
        }
        const std::uint32_t id = ++m_nextId;
        return addObject(id, addAsset(("ship" + std::to_string(id)).c_str(), nodes), false);
    }

    std::uint32_t m_nextId = 0;
};

TEST_F(ShipRigTest, TheRigHasABonePerNameWithSailsAcrossAndYardsStraight)
{
    rigOf({0, 1, 2, 3, 4}, 6);
    const ShipRig rig = made(false, false);
    EXPECT_EQ(rig.boneCount(), 6);
    EXPECT_EQ(rig.angles(), (std::vector<float>{kPi / 2, kPi / 2, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(rig.kind(5), ShipRig::kNoKind) << "a name past the kinds has none";
    EXPECT_EQ(rig.sail(), 0.0f);
    EXPECT_EQ(rig.sailWidth(), 0.0f);
    EXPECT_EQ(made(true, false).sail(), 1.0f);
}

TEST_F(ShipRigTest, AShipTypeOutsideTheTableGivesARigThatChangesNothing)
{
    rigOf({0, 2}, 2);
    ShipRig rig;
    rig.init(7, rules.get(), true, true);
    EXPECT_EQ(rig.boneCount(), 0);
    rig.turnYards(1.0f);
    EXPECT_TRUE(rig.angles().empty());
    Components::Object* ship = shipWithNodes(2);
    const kit::Matrix4 before = renderableOf(ship)->nodeMatrix(1);
    EXPECT_FALSE(rig.apply(*renderableOf(ship)));
    EXPECT_EQ(renderableOf(ship)->nodeMatrix(1), before);
    EXPECT_EQ(vectorOf(ship, "g_wind"), nullptr);
    rig.setWind({1.0f, 0.0f, 0.0f, 0.0f}, anim::Quaternion::identity());
    EXPECT_EQ(rig.windParameter(), nullptr);
}

TEST_F(ShipRigTest, YardsTurnToTheWindByKindMirroringAWindFromBehindForTheSails)
{
    rigOf({0, 1, 2, 3, 4}, 5);
    struct Case {
        float wind;
        float sails;  // kinds 0 and 1
        float yards;  // kinds 2 and 3
    };
    const Case cases[] = {
        {3.0f, (kPi - 3.0f) / 2 + kPi / 2, 3.0f / 2 - kPi / 2},    // from behind: the sails mirror it
        {-3.0f, (-kPi + 3.0f) / 2 + kPi / 2, -3.0f / 2 + kPi / 2},
        {0.5f, 0.5f / 2 + kPi / 2, 0.5f / 2 - kPi / 2},
        {0.0f, kPi / 2, kPi / 2},
    };
    for (const Case& c : cases) {
        ShipRig rig = made(true, true);
        rig.turnYards(c.wind);
        const std::vector<float>& a = rig.angles();
        EXPECT_FLOAT_EQ(a[0], c.sails) << c.wind;
        EXPECT_FLOAT_EQ(a[1], c.sails) << c.wind;
        EXPECT_FLOAT_EQ(a[2], c.yards) << c.wind;
        EXPECT_FLOAT_EQ(a[3], c.yards) << c.wind;
        EXPECT_FLOAT_EQ(a[4], c.yards) << "kind 4 follows the yard before it";
    }
}

TEST_F(ShipRigTest, TheYardsStayWithinTheirKindsLimits)
{
    rigOf({0, 2, 4}, 4);
    rules->seaMapMovement.sailMaxAngles = {1.2f, 1.0f, 0.4f, 1.0f, 2.0f};
    rules->seaMapMovement.sailMinAngles = {0.3f, 0.2f, 0.1f, 0.2f, 0.25f};
    ShipRig rig = made(true, true);
    rig.turnYards(0.0f); // sails want pi/2, yards pi/2 as well
    EXPECT_FLOAT_EQ(rig.angles()[0], 1.2f);
    EXPECT_FLOAT_EQ(rig.angles()[1], 0.4f);
    EXPECT_FLOAT_EQ(rig.angles()[2], 0.4f) << "kind 4 within the limit of the kind before it";
    EXPECT_EQ(rig.angles()[3], 0.0f) << "a bone without a kind is not turned";
    rig.turnYards(-1.5f); // yards want -0.75 + pi/2, about 0.82, clamped to 0.4
    EXPECT_FLOAT_EQ(rig.angles()[1], 0.4f);
}

TEST_F(ShipRigTest, SlowYardsTurnThreeDegreesACallFastOnesAtOnce)
{
    rigOf({2}, 1);
    // Kind 2 for a wind at or before the beam wants w / 2 + pi / 2: 1 radian from its start 0.
    const float wind = 2.0f - kPi;
    ShipRig slow = made(true, false);
    for (int call = 1; call <= 19; ++call) {
        slow.turnYards(wind);
        EXPECT_NEAR(slow.angles()[0], 0.05236f * static_cast<float>(call), 1e-5f) << call;
    }
    EXPECT_LT(slow.angles()[0], 1.0f);
    slow.turnYards(wind);
    EXPECT_FLOAT_EQ(slow.angles()[0], 1.0f) << "reached at the twentieth call";
    slow.turnYards(wind);
    EXPECT_FLOAT_EQ(slow.angles()[0], 1.0f);

    ShipRig fast = made(true, true);
    fast.turnYards(wind);
    EXPECT_FLOAT_EQ(fast.angles()[0], 1.0f);
}

TEST_F(ShipRigTest, FurlingTakesFourSecondsSlowAndOneFast)
{
    rigOf({0}, 1);
    ShipRig slow = made(true, false);
    for (int half = 1; half <= 7; ++half) {
        slow.setSail(0.0f, 0.5f);
        EXPECT_FLOAT_EQ(slow.sail(), 1.0f - 0.125f * static_cast<float>(half));
        EXPECT_FLOAT_EQ(slow.sailWidth(), std::sqrt(slow.sail()));
    }
    slow.setSail(0.0f, 0.5f);
    EXPECT_EQ(slow.sail(), 0.0f) << "four seconds";
    slow.setSail(0.0f, 0.5f);
    EXPECT_EQ(slow.sail(), 0.0f) << "never past the target";

    ShipRig fast = made(true, true);
    fast.setSail(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(fast.sail(), 0.5f);
    fast.setSail(0.0f, 0.5f);
    EXPECT_EQ(fast.sail(), 0.0f) << "one second";
    fast.setSail(1.0f, 0.25f);
    EXPECT_FLOAT_EQ(fast.sail(), 0.25f);
    EXPECT_FLOAT_EQ(fast.sailWidth(), 0.5f);
}

TEST_F(ShipRigTest, TheFirstApplyBindsTheBonesAndGivesOnlyTheSailsTheWind)
{
    rigOf({0, 1, 2}, 3);
    ShipRig rig = made(true, true);
    Components::Object* ship = shipWithNodes(3);
    Components::RenderableInterface& renderable = *renderableOf(ship);
    EXPECT_TRUE(rig.apply(renderable));
    EXPECT_TRUE(rig.bound());
    ASSERT_NE(rig.windParameter(), nullptr);
    // The units lie on the bone nodes in order: two sails and a yard.
    const Render::VectorParameter* wind = vectorOf(ship, "g_wind", 0);
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(values(wind->getValue()), (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(vectorOf(ship, "g_wind", 1), wind) << "one parameter for every sail";
    EXPECT_EQ(vectorOf(ship, "g_wind", 2), nullptr) << "a yard has none";
    EXPECT_FALSE(rig.apply(renderable)) << "bound once";

    // A later model keeps the first binding.
    Components::Object* other = shipWithNodes(3);
    EXPECT_FALSE(rig.apply(*renderableOf(other)));
    EXPECT_EQ(vectorOf(other, "g_wind", 0), nullptr);
}

TEST_F(ShipRigTest, TheNodesTurnAboutTheirOwnUpAxisAndScaleWithTheSail)
{
    rigOf({0, 1}, 2);
    ShipRig rig = made(true, true);
    Components::Object* ship = shipWithNodes(2);
    Components::RenderableInterface& renderable = *renderableOf(ship);
    rig.apply(renderable);
    // Full sails at pi / 2: both turned a quarter about y; x goes to -z.
    for (std::uint32_t node : {1u, 2u}) {
        const kit::Matrix4& m = renderable.nodeMatrix(node);
        EXPECT_NEAR(m[0], 0.0f, 1e-6f);
        EXPECT_NEAR(m[2], -1.0f, 1e-6f);
        EXPECT_NEAR(m[5], 1.0f, 1e-6f);
        EXPECT_NEAR(m[8], 1.0f, 1e-6f);
        EXPECT_EQ(m[12], static_cast<float>(node)) << "the bind pose's place stays";
    }
    rig.setSail(0.25f, 1.0f); // s = 0.25, width 0.5
    rig.turnYards(0.0f);      // pi / 2 again
    rig.apply(renderable);
    const kit::Matrix4& rigid = renderable.nodeMatrix(1);
    const kit::Matrix4& sail = renderable.nodeMatrix(2);
    EXPECT_NEAR(rigid[2], -1.0f, 1e-6f) << "kind 0 keeps its shape";
    EXPECT_NEAR(rigid[5], 1.0f, 1e-6f);
    EXPECT_NEAR(sail[2], -0.5f, 1e-6f) << "x scaled by the width";
    EXPECT_NEAR(sail[5], 0.25f, 1e-6f) << "y scaled by the setting";
    EXPECT_NEAR(sail[8], 1.0f, 1e-6f) << "z not at all";
}

TEST_F(ShipRigTest, AWindFromBehindBillowsTheSailsSideways)
{
    rigOf({0}, 1);
    ShipRig rig = made(true, true);
    Components::Object* ship = shipWithNodes(1);
    rig.setWind({0.0f, 0.0f, 1.0f, 0.0f}, anim::Quaternion::identity());
    EXPECT_EQ(rig.windParameter(), nullptr) << "nothing before the sails have it";
    rig.apply(*renderableOf(ship));

    struct Case {
        anim::Vector4 wind;
        float heading;
        std::array<float, 4> shown;
    };
    const float turn = kPi / 2; // forward becomes +x, the side -z
    const Case cases[] = {
        {{0.0f, 0.0f, 2.0f, 0.0f}, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},    // along the forward axis: the side
        {{-1.0f, 0.0f, 3.0f, 0.0f}, 0.0f, {-1.0f, 0.0f, 0.0f, 1.0f}},  // from behind on the other side
        {{3.0f, 0.0f, -4.0f, 0.0f}, 0.0f, {0.6f, 0.0f, -0.8f, 0.2f}},  // ahead: the wind itself
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
        {{2.0f, 0.0f, 0.0f, 0.0f}, turn, {0.0f, 0.0f, -1.0f, 1.0f}},   // along a turned ship
    };
    for (const Case& c : cases) {
        rig.setWind(c.wind, anim::Quaternion::fromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, c.heading));
        const std::array<float, 4> shown = values(rig.windParameter()->getValue());
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(shown[i], c.shown[i], 1e-6f) << c.wind.x << " " << c.wind.z << " " << i;
        }
    }
}

} // namespace
