// A wall piece bends its two-bone mesh between its ends: the object stands on the first end,
// "joint1" stays at the identity and "joint2" takes the second end seen from the first; other
// bones, pieces without two bones and ends without a frame are left alone.
#include "ObjectFixture.h"

#include "client/View/Object/WallComponent.h"
#include "components/Object.h"
#include "platform/animation/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Components::Object;
using ObjectTest::intern;

// The rotation by the angle about the unit axis, then the translation (row vectors).
kit::Matrix4 turned(float x, float y, float z, float angle, float tx, float ty, float tz)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0.0f,
            t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0.0f,
            t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0.0f,
            tx,                ty,                tz,                1.0f};
}

// The end one unit along the frame's x axis.
kit::Matrix4 oneAlongX(const kit::Matrix4& first)
{
    kit::Matrix4 second = first;
    for (int i = 0; i < 3; ++i) {
        second[static_cast<std::size_t>(12 + i)] += first[static_cast<std::size_t>(i)];
    }
    return second;
}

void expectNear(const kit::Matrix4& actual, const kit::Matrix4& expected)
{
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
    }
}

class WallComponentTest : public ObjectTest::ObjectFixture {
protected:
    // A piece of the asset's object with the ends, placed.
    Client::WallComponent* placePiece(Object* object, const kit::Matrix4& first, const kit::Matrix4& second,
                                      Core::RefPtr<Render::VectorParameter> parameter = {})
    {
        Client::WallPiece piece;
        piece.firstEnd = first;
        piece.secondEnd = second;
        piece.parameter = std::move(parameter);
        auto logic = Core::makeRef<Client::WallComponent>(piece, &client);
        object->addInterface(logic.get());
        logic->place();
        return logic.get();
    }
};

TEST_F(WallComponentTest, TheSecondBoneReachesTheSecondEndSeenFromTheFirstWhereverThePieceLies)
{
    Components::Asset* asset = addAsset("wall", {"body", "joint1", "joint2", "Joint2", "JOINT1"});
    struct Case {
        const char* name;
        kit::Matrix4 first;
    };
    const Case cases[] = {
        {"at the origin", kit::identity4()},
        {"turned about the vertical", turned(0.0f, 1.0f, 0.0f, 1.2f, 40.0f, 2.0f, -17.5f)},
        {"turned about a slanted axis", turned(0.6f, 0.0f, 0.8f, -2.5f, -3.0f, 9.0f, 120.0f)},
    };
    std::uint32_t id = 1;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Object* object = addObject(id++, asset, false);
        const Client::WallComponent* wall = placePiece(object, each.first, oneAlongX(each.first));
        EXPECT_TRUE(wall->isSetUp());
        const Components::RenderableInterface* renderable = renderableOf(object);
        expectNear(renderable->nodeMatrix(1), kit::identity4());
        kit::Matrix4 along = kit::identity4();
        along[12] = 1.0f;
        expectNear(renderable->nodeMatrix(2), along);
        // Names differing in case only are other bones: they keep their places along x.
        EXPECT_EQ(renderable->nodeMatrix(3)[12], 3.0f);
        EXPECT_EQ(renderable->nodeMatrix(4)[12], 4.0f);
        expectNear(object->transform().toMatrix(), each.first);
    }
}

TEST_F(WallComponentTest, ABentPieceSpansADifferentlyTurnedSecondEndAndCarriesItsParameter)
{
    Components::Asset* asset = addAsset("wall", {"body", "joint1", "joint2"});
    Object* object = addObject(1, asset, false);
    const kit::Matrix4 first = turned(0.0f, 1.0f, 0.0f, 0.5f, 10.0f, 0.0f, 4.0f);
    const kit::Matrix4 second = turned(0.0f, 1.0f, 0.0f, 0.8f, 12.0f, 1.0f, 3.0f);
    auto tint = Core::makeRef<Render::VectorParameter>(intern("g_vColor"), Render::Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    placePiece(object, first, second, tint);
    // joint2 × first = second: the bone carried by the piece lands on the second end.
    expectNear(kit::multiply4(renderableOf(object)->nodeMatrix(2), object->transform().toMatrix()), second);
    EXPECT_EQ(vectorOf(object, "g_vColor"), tint.get());
}

TEST_F(WallComponentTest, PiecesWithoutTwoBonesOrAFrameStayUnbent)
{
    struct Case {
        const char* name;
        std::vector<std::string> nodes;
        kit::Matrix4 first;
    };
    const Case cases[] = {
        {"a single bone", {"body"}, turned(0.0f, 1.0f, 0.0f, 1.0f, 5.0f, 0.0f, 5.0f)},
        {"a singular first end", {"body", "joint1", "joint2"}, kit::Matrix4{}},
    };
    std::uint32_t id = 1;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Object* object = addObject(id++, addAsset(each.name, each.nodes), false);
        const Client::WallComponent* wall = placePiece(object, each.first, oneAlongX(turned(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f)));
        EXPECT_FALSE(wall->isSetUp());
        expectNear(object->transform().toMatrix(), kit::identity4());
        const Components::RenderableInterface* renderable = renderableOf(object);
        for (std::uint32_t i = 0; i < renderable->nodeCount(); ++i) {
            EXPECT_EQ(renderable->nodeMatrix(i)[12], static_cast<float>(i));
        }
    }
}

} // namespace
