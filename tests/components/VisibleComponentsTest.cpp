/*
 * Tests the components that put an object's box or mesh into a visibility structure. Each test
 * attaches a component to an object, adds its entry to a list or grid, moves the object and then
 * culls, casts a ray or draws outlines. The two kinds learn of a move differently: the box reads
 * its object's transform when it is tested, while the mesh follows position messages and so needs
 * a container update first. For the culling tests the clip volume itself serves as the view, so
 * coordinates can be compared directly with -1..1 and 0..1.
 */
#include "components/Container.h"
#include "components/Object.h"
#include "components/VisibleComponents.h"
#include "core/Messaging/MessagingFixture.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"
#include "render/Visibility/VisibilityFixture.h"

#include <gtest/gtest.h>

namespace {

using Components::VisibleAabbComponent;
using Components::VisibleMeshComponent;
using VisibilityTest::box;
using VisibilityTest::movedTo;

class VisibleComponentsTest : public MessagingTest::MessagingFixture {
protected:
    void SetUp() override
    {
        MessagingFixture::SetUp();
        m_container = Core::makeRef<Components::Container>();
        m_list = Core::makeRef<Visibility::List>();
        // The list returns its state under the base type. Release hands over the reference without
        // dropping it and adopt takes it without adding one, so the count stays right across the
        // cast.
        m_state = Core::RefPtr<Visibility::ListState>::adopt(
            static_cast<Visibility::ListState*>(m_list->create(Visibility::State::kTypeName, nullptr).release()));
    }
    void TearDown() override
    {
        // The state was created by the list, so it is let go while the list still exists.
        m_state.reset();
        m_container.reset();
        m_list.reset();
        MessagingFixture::TearDown();
    }

    // Whether the entry passes a cull of the clip volume itself (x, y in -1..1, z in 0..1).
    bool culledIn(Visibility::Visible* entry)
    {
        // Culling writes into the shared state, so the results read below are those of this call.
        m_list->cull(m_state.get());
        for (const auto& each : m_state->results()) {
            if (each.get() == entry) {
                return true;
            }
        }
        return false;
    }

    // One triangle around the origin in the clip volume.
    static Core::RefPtr<Visibility::MeshData> triangle()
    {
        // A depth of 0.5 lies in the middle of the volume, so only a move can take the triangle
        // out of it.
        return VisibilityTest::meshData({-0.1f, 0.0f, 0.5f, 0.1f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f}, {0, 1, 2});
    }

    Core::RefPtr<Components::Container> m_container;
    Core::RefPtr<Visibility::List> m_list;
    Core::RefPtr<Visibility::ListState> m_state;
};

TEST_F(VisibleComponentsTest, ABoxComponentHearsNothingAndReadsTheTransformWhenTested)
{
    auto component = Core::makeRef<VisibleAabbComponent>(m_list.get(), box(-0.1f, -0.1f, 0.4f, 0.1f, 0.1f, 0.6f));
    EXPECT_STREQ(component->className(), "VisibleAabbComponent");
    EXPECT_STREQ(component->interfaceName(), "VisibleInterface");
    Components::Object* object = m_container->create(1);
    object->addInterface(component.get());
    m_list->add(component->visible());
    // With no connection there is nothing to dispatch. That is why the move below shows up without
    // a container update.
    EXPECT_EQ(component->connectionCount(), 0u);
    EXPECT_EQ(component->visible()->userData(), object);
    EXPECT_TRUE(culledIn(component->visible()));

    object->setTransform(movedTo(5.0f, 0.0f, 0.0f)); // no update: the message is never dispatched
    EXPECT_FALSE(culledIn(component->visible()));

    // In x the box runs from -6 to -4.9. Moved by 5 it covers -1 to 0.1, which is inside the
    // volume again.
    component->setLocalBounds(box(-6.0f, -0.1f, 0.4f, -4.9f, 0.1f, 0.6f));
    EXPECT_EQ(component->localBounds(), box(-6.0f, -0.1f, 0.4f, -4.9f, 0.1f, 0.6f));
    EXPECT_TRUE(culledIn(component->visible())) << "the new box, moved by 5, reaches into the volume";
}

TEST_F(VisibleComponentsTest, AMeshComponentFollowsItsObjectAndKeepsItsMeshBounds)
{
    auto data = triangle();
    auto component = Core::makeRef<VisibleMeshComponent>(m_list.get(), data.get());
    EXPECT_STREQ(component->className(), "VisibleMeshComponent");
    Components::Object* object = m_container->create(2);
    object->addInterface(component.get());
    m_list->add(component->visible());
    EXPECT_EQ(component->connectionCount(), 1u) << "its own position messages";

    const Visibility::Aabb before = component->localBounds();
    // The bounds of a mesh component come from its triangles, so this call must have no effect.
    component->setLocalBounds(box(-100, -100, -100, 100, 100, 100));
    EXPECT_EQ(component->localBounds(), before);
    object->setTransform(movedTo(0.0f, 3.0f, 0.0f));
    // Dispatches the position message the mesh waits for. The triangle then lies at a height of 3
    // to 3.1, outside the volume, whereas a box of 100 in each direction would still have reached
    // into it.
    m_container->update(0.0f);
    EXPECT_FALSE(culledIn(component->visible())) << "the ignored bounds changed nothing";
}

TEST_F(VisibleComponentsTest, ADetachedComponentCullsWithTheIdentity)
{
    auto component = Core::makeRef<VisibleAabbComponent>(m_list.get(), box(-0.1f, -0.1f, 0.4f, 0.1f, 0.1f, 0.6f));
    m_list->add(component->visible());
    // Without an object the box is tested where it was defined, around the origin.
    EXPECT_TRUE(culledIn(component->visible()));
    EXPECT_EQ(component->visible()->userData(), nullptr);

    Components::Object* object = m_container->create(3);
    object->setTransform(movedTo(5.0f, 0.0f, 0.0f));
    object->addInterface(component.get());
    EXPECT_FALSE(culledIn(component->visible()));
    // Removal has to clear both the transform and the user data. Otherwise the entry would stay 5
    // units away and keep pointing at an object it no longer belongs to.
    object->removeInterface(component->interfaceName());
    EXPECT_TRUE(culledIn(component->visible())) << "back on the identity";
    EXPECT_EQ(component->visible()->userData(), nullptr);
}

// A grid finds entries by the cells they were filed in, so a moved mesh has to be filed again or a
// ray at its new place would miss it.
TEST_F(VisibleComponentsTest, AGridFilesAMovedMeshAnewAtTheNextDispatch)
{
    auto grid = Core::makeRef<Visibility::Grid>(box(-300, -10, -1800, 1800, 100, 300), Visibility::Vector4{50, 50, 50, 0});
    auto data = triangle();
    auto component = Core::makeRef<VisibleMeshComponent>(grid.get(), data.get());
    Components::Object* object = m_container->create(4);
    object->addInterface(component.get());
    grid->add(component->visible());

    object->setTransform(movedTo(1000.0f, 0.0f, -1000.0f));
    m_container->update(0.0f);
    Visibility::Hits hits;
    // The moved triangle stands at x 1000 and z -999.5. The ray runs along z from -990 to -1010 at
    // a height of 0.05, halfway up the triangle, and so passes through it.
    EXPECT_TRUE(grid->rayQuery({1000.0f, 0.05f, -990.0f, 1}, {1000.0f, 0.05f, -1010.0f, 1}, hits, true));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].userData, object);
    // Both the local reference and the object's are dropped while the grid, a local variable as
    // well, still exists.
    component.reset();
    m_container->clear();
}

TEST_F(VisibleComponentsTest, DebugLinesAreTheWorldTrianglesAndTheWorldBoxInCyan)
{
    Components::Object* object = m_container->create(5);
    object->setTransform(movedTo(10.0f, 0.0f, 0.0f));
    auto mesh = Core::makeRef<VisibleMeshComponent>(m_list.get(), triangle().get());
    object->addInterface(mesh.get());
    Visibility::OutlineList lines;
    mesh->drawDebug(lines);
    // One line for each edge: A to B, B to C, C to A. The x values of the corners, -0.1 and 0.1,
    // become 9.9 and 10.1 after the move by 10.
    ASSERT_EQ(lines.lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines.lines[0].from.x, 9.9f);
    EXPECT_FLOAT_EQ(lines.lines[0].to.x, 10.1f);
    EXPECT_FLOAT_EQ(lines.lines[2].to.x, 9.9f) << "C back to A";
    EXPECT_EQ(lines.lines[0].colour, (Visibility::Vector4{0, 1, 1, 1}));

    auto boxComponent = Core::makeRef<VisibleAabbComponent>(m_list.get(), box(0, 0, 0, 1, 1, 1));
    Components::Object* other = m_container->create(6);
    other->setTransform(movedTo(10.0f, 0.0f, 0.0f));
    other->addInterface(boxComponent.get());
    Visibility::OutlineList boxLines;
    boxComponent->drawDebug(boxLines);
    // A box has twelve edges.
    ASSERT_EQ(boxLines.lines.size(), 12u);
    // Starts above any coordinate in use. Both ends of each line are compared, so the result does
    // not depend on the direction in which an edge is drawn.
    float minX = 1e9f;
    for (const auto& line : boxLines.lines) {
        minX = std::min({minX, line.from.x, line.to.x});
    }
    EXPECT_FLOAT_EQ(minX, 10.0f);
}

} // namespace
